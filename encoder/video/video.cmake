# The video encoder: the writing halves of the bitstream (bit writer, code-table and portion
# writers, the plane assembler, the coefficient and residue writers) and, one file per stage,
# the encoder core: the cost model, the forward DCT, the block routines and per-frame passes, run fills, candidates and
# their hulls, the bandwidth allocation, the motion search and worker stages, the half-resolution
# areas, the plane encoder and the per-frame plane pipeline.
add_library(encoder_video STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bitwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_table_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portion_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficient_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/residue_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forward_dct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dct_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dct_error_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_ops_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_ops_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_fill_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/candidate_hull.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_candidates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pattern_colours_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bandwidth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/motion_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/half_resolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_median.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_median_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_pipeline.cpp)
target_include_directories(encoder_video PUBLIC ${PROJECT_SOURCE_DIR})
# The AVX2 kernels: AVX2 code in their own files alone, chosen at start-up only on processors
# that have it.
target_sources(encoder_video PRIVATE ${CMAKE_CURRENT_LIST_DIR}/block_ops_avx2.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/frame_ops_avx2.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/block_ops_avx2.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/frame_ops_avx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
target_compile_definitions(encoder_video PRIVATE ENCODER_VIDEO_AVX2)
# The residue read-back is the decoder's residue reader; the tables and the inverse DCT are the
# shared ones. qelmalloc comes from the allocator the final program links.
target_link_libraries(encoder_video PUBLIC codec_video codec_tables platform)
