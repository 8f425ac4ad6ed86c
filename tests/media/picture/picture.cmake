# Picture work: the cases of the Parts in GoogleTest, and numpy models of the formulas run over
# the tool's output on synthetic images and photographs (through Wine in the Win32 build).
qel_add_gtest(media_picture_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resampler_test.cpp ${CMAKE_CURRENT_LIST_DIR}/halftone_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/filter_test.cpp ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp
  LIBS util_alloc_qelutil media_picture
  GROUPS "Resampler*:Halftone*" "Filter*:Palette*")

# The resampler's allocation failures, over an allocator of the test's own that fails on request.
qel_add_gtest(media_picture_alloc_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resampler_alloc_test.cpp
  LIBS media_picture
  GROUPS "ResamplerAlloc*")

# The models are no thread test: the ThreadSanitizer build leaves them out.
if(QEL_SANITIZE STREQUAL "thread")
  return()
endif()
add_executable(media_picture_tool ${CMAKE_CURRENT_LIST_DIR}/picture_tool.cpp)
target_link_libraries(media_picture_tool PRIVATE media_picture util_alloc_qelutil)
set(_picture_run $<TARGET_FILE:media_picture_tool>)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(_picture_run ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:media_picture_tool>)
endif()
foreach(part tables resample halftone stages palette)
  add_test(NAME media.picture.model.${part}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/picture_model.py ${part} ${_picture_run})
endforeach()
