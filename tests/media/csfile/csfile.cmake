# Tests of the compressed-sound writer: chunks decoded by the older format's reader (its chunk
# decoder, and whole Kestrix files through the sound input), the stated cases and the pass rules.
if(QEL_SANITIZE STREQUAL "thread")
  return()  # nothing here runs threads (and the Kestrix test kit is not built)
endif()
qel_add_gtest(media_csfile_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csfile_test.cpp
  LIBS media_csfile oldformat_testkit util_alloc_qelutil
  GROUPS "CSFile*")
