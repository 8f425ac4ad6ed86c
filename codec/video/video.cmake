# Video decoding: the movie file format, the plane bitstream, coefficients and inverse DCT, and
# the block decoders. The constant tables go to codec_tables, shared with the encoder.
codec_tables_add(${CMAKE_CURRENT_LIST_DIR}/tables.cpp)

# The movie file format, shared by the decoder, the encoder and the media layer.
add_library(codec_format STATIC ${CMAKE_CURRENT_LIST_DIR}/movie_format.cpp)
target_include_directories(codec_format PUBLIC ${PROJECT_SOURCE_DIR})

# One file per stage of decoding a plane; the residue reader and the inverse DCT stand alone so
# that the encoder links them without the rest.
add_library(codec_video STATIC
  ${CMAKE_CURRENT_LIST_DIR}/code_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficients.cpp
  ${CMAKE_CURRENT_LIST_DIR}/residue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idct_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_planes.cpp)
target_link_libraries(codec_video PUBLIC codec_tables codec_format platform)
