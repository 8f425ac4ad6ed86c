# The movie decoder's fuzz target: parse a movie image, decode every frame of every plane.
qel_add_fuzzer(fuzz_video_movie
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_movie_fuzzer.cpp
  LIBS codec_video codec_format)

# Writes the seed corpus (built on demand: cmake --build --preset fuzz --target video_corpus_writer).
add_executable(video_corpus_writer EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/video_corpus.cpp
  ${PROJECT_SOURCE_DIR}/tests/encoder/video/video_fixture.cpp)
target_include_directories(video_corpus_writer PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(video_corpus_writer PRIVATE encoder_video codec_video)
