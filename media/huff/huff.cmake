# The Huffman coder (Huff family): codes from counts, the trees serialised as the older format's
# reader reads them, symbols written through the buffered bit file.
add_library(media_huff STATIC ${CMAKE_CURRENT_LIST_DIR}/huff_build.cpp
            ${CMAKE_CURRENT_LIST_DIR}/huff_encode.cpp)
target_include_directories(media_huff PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_huff PUBLIC util_file)
