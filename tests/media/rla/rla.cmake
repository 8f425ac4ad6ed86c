# The RLA reader against a test-side writer of the published layout.
qel_add_gtest(media_rla_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rla_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/rla_reader_test.cpp
  LIBS util_alloc_qelutil media_rla util_file test_support
  GROUPS "Rla*")
