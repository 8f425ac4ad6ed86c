# The still-image kit: PCX and TGA of our own in both builds; BMP, PNG, JPEG, TIFF and GIF through
# the platform's imaging component (WIC) in the Win32 build, refused in the native build.
set(_still ${CMAKE_CURRENT_LIST_DIR})
add_library(media_still STATIC
  ${_still}/still_image.cpp ${_still}/still_common.cpp ${_still}/still_export.cpp
  ${_still}/pcx_format.cpp ${_still}/tga_format.cpp ${_still}/tiff_tags.cpp
  ${_still}/bmp_format.cpp ${_still}/png_format.cpp ${_still}/jpeg_format.cpp
  ${_still}/tif_format.cpp ${_still}/gif_format.cpp)
target_include_directories(media_still PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(media_still PUBLIC platform)
if(WIN32)
  target_sources(media_still PRIVATE ${_still}/system_wic.cpp)
  # Only COM: the component is made through CoCreateInstance, never imported.
  target_link_libraries(media_still PUBLIC ole32 oleaut32)
else()
  target_sources(media_still PRIVATE ${_still}/system_absent.cpp)
endif()
