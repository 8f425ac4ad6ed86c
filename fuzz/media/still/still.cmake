# Fuzz targets of the still-image kit's own readers (PCX, TGA, the TIFF directory fields).
set(_still_fuzz ${CMAKE_CURRENT_LIST_DIR})
foreach(t pcx tga tiff_tags)
  qel_add_fuzzer(still_${t}_fuzz
    SOURCES ${_still_fuzz}/${t}_fuzz.cpp
    LIBS media_still util_alloc_qelutil
    CORPUS ${_still_fuzz}/corpus/still_${t}_fuzz)
endforeach()
