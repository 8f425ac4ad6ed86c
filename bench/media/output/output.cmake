# Frames a second written through the output writer per kind at 640x480 and 1920x1080
# (bench_output): natively flic, TGA and PCX (release preset); every kind, AVI included, in a
# Win32 build with -DQEL_BENCH=ON, run under Wine. The frames pan across the still benchmark's
# photograph.
if(WIN32)
  set(_output_drive "Z:")
endif()
add_executable(bench_output ${CMAKE_CURRENT_LIST_DIR}/output_bench.cpp)
target_include_directories(bench_output PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_output PRIVATE
  QEL_BENCH_PHOTO_LARGE="${_output_drive}${CMAKE_CURRENT_BINARY_DIR}/still/coffee-1920x1080.tga"
  QEL_BENCH_WORK="${_output_drive}${CMAKE_CURRENT_BINARY_DIR}/output_work")
target_link_libraries(bench_output PRIVATE media_output util_alloc_qelutil)
add_dependencies(bench_output bench_still_photos)
