# Load and save times of the still-image kit (bench_still): natively PCX and TGA (release preset);
# every format in a Win32 build with -DQEL_BENCH=ON, run under Wine.
set(_still_bench_dir ${CMAKE_CURRENT_BINARY_DIR}/still)
set(_still_photos)
foreach(size 640x480 1920x1080)
  set(_p ${_still_bench_dir}/coffee-${size}.tga)
  add_custom_command(OUTPUT ${_p}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_still_bench_dir}
    COMMAND /usr/bin/convert /usr/lib/python3/dist-packages/skimage/data/coffee.png -strip
            -resize ${size}! -type truecolor -compress none ${_p}
    COMMENT "Photograph ${size} for the still-image benchmark")
  list(APPEND _still_photos ${_p})
endforeach()
add_custom_target(bench_still_photos DEPENDS ${_still_photos})
if(WIN32)
  set(_still_drive "Z:")
endif()
add_executable(bench_still ${CMAKE_CURRENT_LIST_DIR}/still_bench.cpp)
target_include_directories(bench_still PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_still PRIVATE
  QEL_BENCH_PHOTO_SMALL="${_still_drive}${_still_bench_dir}/coffee-640x480.tga"
  QEL_BENCH_PHOTO_LARGE="${_still_drive}${_still_bench_dir}/coffee-1920x1080.tga")
target_link_libraries(bench_still PRIVATE media_still util_path util_alloc_qelutil)
add_dependencies(bench_still bench_still_photos)
