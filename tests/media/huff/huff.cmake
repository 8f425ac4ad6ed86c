# Tests of the Huffman coder: the Part's cases, the tie order against a plain list, and trees read
# back by the older format's own tree readers.
qel_add_gtest(media_huff_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/huff_test.cpp
  LIBS media_huff oldformat_kestrix util_alloc_qelutil
  GROUPS "Huff*")
