# The compressed-sound writer (CSFile family): Kestrix sound chunks from a sound input, raw, as
# Huffman-coded differences or through the transform audio coder.
add_library(media_csfile STATIC ${CMAKE_CURRENT_LIST_DIR}/csfile_open.cpp
            ${CMAKE_CURRENT_LIST_DIR}/csfile_put.cpp)
target_include_directories(media_csfile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_csfile PUBLIC media_sound media_huff encoder_audio util_file util_text)
