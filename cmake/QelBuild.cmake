# Compiler settings and helpers shared by every folder.

if(WIN32)
  # SSE2 floating point in both builds, so float results agree; the runtime is linked statically so
  # the deliverables need no DLL besides ours.  Windows only guarantees a 4-byte aligned stack at
  # callbacks (thread entries, window procedures, exports), hence the realignment.
  add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0501 NOMINMAX)
else()
  add_compile_options(-msse2)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(QEL_SANITIZE AND NOT WIN32)
  string(REPLACE ";" "," _qel_san "${QEL_SANITIZE}")
  add_compile_options(-fsanitize=${_qel_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_qel_san})
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    # Sanitized tests decode whole movies; -O1 keeps them quick without losing the reports.
    add_compile_options(-O1 -g)
  endif()
endif()
if(QEL_FUZZ)
  # Coverage for every library a fuzz target links, not only the target's own file.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(QEL_FUZZING=1)
endif()

# GoogleTest from Debian's sources, built with whichever compiler this build uses (mingw included).
function(qel_use_gtest)
  if(TARGET gtest)
    return()
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
endfunction()

# qel_add_gtest(NAME SOURCES ... LIBS ... GROUPS pattern ... [LABELS ...] [PROPERTIES k v ...])
# Builds one test program and registers one ctest entry per group of test cases (a gtest filter),
# so related cases share a process.  Under the cross build ctest runs it through Wine.
function(qel_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;GROUPS;LABELS;PROPERTIES;ARGS" ${ARGN})
  # The ThreadSanitizer build holds only the tests labelled "thread".
  if(QEL_SANITIZE STREQUAL "thread" AND NOT "thread" IN_LIST A_LABELS)
    return()
  endif()
  qel_use_gtest()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gtest gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT A_GROUPS)
    set(A_GROUPS "*")
  endif()
  foreach(g ${A_GROUPS})
    string(REGEX REPLACE "[^A-Za-z0-9_]" "" gname "${g}")
    if(gname STREQUAL "")
      set(tname ${name})
    else()
      set(tname ${name}.${gname})
    endif()
    add_test(NAME ${tname} COMMAND ${name} --gtest_filter=${g} ${A_ARGS}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${tname} PROPERTIES ENVIRONMENT "QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};QEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
    if(A_LABELS)
      set_tests_properties(${tname} PROPERTIES LABELS "${A_LABELS}")
    endif()
    if(A_PROPERTIES)
      set_tests_properties(${tname} PROPERTIES ${A_PROPERTIES})
    endif()
  endforeach()
endfunction()

# qel_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir] [SECONDS n])
# A libFuzzer target; its ctest entry runs it over its seed corpus (and whatever it finds in a few
# seconds) in CI. Long runs are made with scripts/fuzz.
function(qel_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT A_SECONDS)
    set(A_SECONDS 10)
  endif()
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run-corpus $<TARGET_FILE:${name}> ${A_CORPUS} ${A_SECONDS})
endfunction()

# qel_add_dll(NAME DEF file.def [SOURCES ...] LIBS ...)
# A deliverable DLL whose exports are the __stdcall functions listed (decorated) in its .def file.
# The export table gets the plain names; the import library is made by dlltool -k from the same
# .def, so callers compiled against our headers (decorated references) bind to the plain names.
function(qel_add_dll name)
  cmake_parse_arguments(A "" "DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_DEF} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -Wl,--kill-at)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND i686-w64-mingw32-dlltool -k -d ${A_DEF} -D ${name}.dll -l $<TARGET_LINKER_FILE:${name}>
    COMMENT "Import library of ${name}.dll with plain export names")
endfunction()
