# The crash guard: natively the test fault only, under Wine the real structured exceptions too.
qel_add_gtest(media_guard_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/guard_test.cpp
  LIBS util_alloc_qelutil media_guard
  GROUPS "Guard.*:GuardReport.*:GuardWin32.*")
if(WIN32)
  add_test(NAME media.guard.no_seh
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-no-seh.sh ${CMAKE_BINARY_DIR}/bin)
endif()
