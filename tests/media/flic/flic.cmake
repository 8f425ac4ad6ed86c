# The flic reader against a test-side writer of the published layout, the writer's choices and
# header, and both read back by GStreamer's flxdec.
qel_add_gtest(media_flic_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flic_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/flic_writer_cases.cpp
          ${CMAKE_CURRENT_LIST_DIR}/flic_reader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/flic_writer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/flic_flxdec_test.cpp
  LIBS util_alloc_qelutil media_flic util_file test_support
  GROUPS "FlicRead*" "FlicWrite*" "FlicFlxdec*")
