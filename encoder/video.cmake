# The writing halves of the video bitstream: the bit writer, the code-table and portion writers,
# the plane assembler and the coefficient and residue writers. The video encoder builds on them.
add_library(encoder_video STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bitwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_table_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portion_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficient_writer.cpp)
target_include_directories(encoder_video PUBLIC ${PROJECT_SOURCE_DIR})
# The residue read-back is the decoder's residue reader; the tables are the shared ones.
target_link_libraries(encoder_video PUBLIC codec_video codec_tables)
