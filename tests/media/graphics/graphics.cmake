# The graphics input: the open's arithmetic, frame delivery over raw frame files, and the outside
# checks of every kind through mediadump (natively, and under Wine for the Win32 build).
set(_gft ${CMAKE_CURRENT_LIST_DIR})
add_library(test_gfile_fixture STATIC ${_gft}/gfile_fixture.cpp)
target_include_directories(test_gfile_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_gfile_fixture PUBLIC media_graphics)
qel_add_gtest(media_graphics_tests
  SOURCES ${_gft}/gfile_derive_test.cpp ${_gft}/gfile_frames_test.cpp
          ${_gft}/gfile_kinds_test.cpp ${PROJECT_SOURCE_DIR}/tests/media/rla/rla_fixture.cpp
          ${_gft}/gfile_guard_test.cpp ${_gft}/gfile_list_test.cpp
  LIBS media_graphics test_gfile_fixture test_qt_builder test_support util_alloc_qelutil
  GROUPS "GFileDerive*" "GFileRaw*" "GFileKinds*" "GFileGuard*" "GFileList*")

if(NOT QEL_SANITIZE STREQUAL "thread")
  if(WIN32)
    # A C program against the public header alone, through the DLL.
    add_executable(gfile_c_caller ${_gft}/gfile_c_caller.c)
    target_include_directories(gfile_c_caller PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(gfile_c_caller PRIVATE qelutil)
    set(_gf_wine ${PROJECT_SOURCE_DIR}/tests/harness/wine-run $<TARGET_FILE:gfile_c_caller>)
    # The player's own program carries the movies of the self-playing-program checks.
    add_dependencies(gfile_c_caller zivoplay mediadump zivoencode zivodump ksxdump)
  endif()
  add_test(NAME media_graphics_outside
           COMMAND /usr/bin/python3 ${_gft}/gfile_check.py $<TARGET_FILE_DIR:mediadump> ${_gf_wine})
endif()
