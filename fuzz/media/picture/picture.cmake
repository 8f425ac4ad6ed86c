# The filter chain and the palette builder over random sizes, settings and pixels.
qel_add_fuzzer(media_picture_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_fuzz.cpp
  LIBS util_alloc_qelutil media_picture
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/media_picture_fuzz)
