# The movie library's fuzz target: both QuickTime readers over a memory image. Seeded with small
# qtmux movies and with movies of the test-side writer (qt_corpus_writer, built on demand:
# cmake --build --preset fuzz --target qt_corpus_writer).
qel_add_fuzzer(fuzz_qt_movie
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_movie_fuzzer.cpp
  LIBS media_quicktime util_alloc_qelutil
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_qt_movie)

add_executable(qt_corpus_writer EXCLUDE_FROM_ALL
  ${CMAKE_CURRENT_LIST_DIR}/qt_corpus.cpp
  ${PROJECT_SOURCE_DIR}/tests/media/quicktime/qt_builder.cpp)
target_include_directories(qt_corpus_writer PRIVATE ${PROJECT_SOURCE_DIR})
