# Flic encode and decode speed and output size.
add_executable(flic_bench ${CMAKE_CURRENT_LIST_DIR}/flic_bench.cpp
               ${PROJECT_SOURCE_DIR}/tests/media/flic/flic_fixture.cpp)
target_include_directories(flic_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(flic_bench PRIVATE media_flic util_alloc_qelutil)
