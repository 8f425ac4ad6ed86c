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

# Where the native preset builds (CMakePresets.json): the Win32 build's cross-build comparisons
# read the native build's tools and results from there. scripts/test builds and tests the native
# preset before the Win32 one.
file(READ ${PROJECT_SOURCE_DIR}/CMakePresets.json _qel_presets)
string(JSON _qel_preset_count LENGTH "${_qel_presets}" configurePresets)
math(EXPR _qel_last "${_qel_preset_count} - 1")
set(QEL_NATIVE_BUILD_DIR "")
foreach(i RANGE ${_qel_last})
  string(JSON _qel_name GET "${_qel_presets}" configurePresets ${i} name)
  if(_qel_name STREQUAL "native")
    string(JSON _qel_dir GET "${_qel_presets}" configurePresets ${i} binaryDir)
    string(REPLACE "\${sourceDir}" "${PROJECT_SOURCE_DIR}" QEL_NATIVE_BUILD_DIR "${_qel_dir}")
  endif()
endforeach()
if(NOT QEL_NATIVE_BUILD_DIR)
  message(FATAL_ERROR "CMakePresets.json has no binaryDir for the native preset")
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
  # Our own main (tests/harness/gtest_main.cpp) in place of GoogleTest's: see there for why.
  add_library(qel_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/harness/gtest_main.cpp)
  target_link_libraries(qel_gtest_main PUBLIC gtest)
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
  target_link_libraries(${name} PRIVATE ${A_LIBS} gtest qel_gtest_main)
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
    # A filter that selects no test is a mistake, not a pass.
    set_tests_properties(${tname} PROPERTIES FAIL_REGULAR_EXPRESSION "\\[==========\\] Running 0 tests? from")
    set_tests_properties(${tname} PROPERTIES ENVIRONMENT "QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};QEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
    if(A_LABELS)
      set_tests_properties(${tname} PROPERTIES LABELS "${A_LABELS}")
    endif()
    if(A_PROPERTIES)
      set_tests_properties(${tname} PROPERTIES ${A_PROPERTIES})
    endif()
  endforeach()
endfunction()

# qel_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir] [RUNS n])
# A libFuzzer target; its ctest entry runs its seed corpus and then n mutations (default 20000)
# from a fixed seed, so CI gives the same result for the same tree. Long random runs are made with
# scripts/fuzz.
function(qel_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT A_RUNS)
    set(A_RUNS 20000)
  endif()
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(NOT IS_DIRECTORY ${A_CORPUS})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus ${A_CORPUS}")
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run-corpus $<TARGET_FILE:${name}> ${A_CORPUS} ${A_RUNS})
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

# qel_include_pieces(): includes the fragment <piece>/<piece>.cmake of every subfolder of the
# current folder (the media layer and its tests, fuzz targets and benchmarks grow this way); a
# subfolder without its fragment stops the configure. A macro, so that the fragments run in the
# folder's own scope, as an include written out there would.
macro(qel_include_pieces)
  file(GLOB _qel_pieces LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_qel_piece_dir ${_qel_pieces})
    if(IS_DIRECTORY ${_qel_piece_dir})
      get_filename_component(_qel_piece ${_qel_piece_dir} NAME)
      if(NOT EXISTS ${_qel_piece_dir}/${_qel_piece}.cmake)
        message(FATAL_ERROR "${_qel_piece_dir} has no fragment ${_qel_piece}.cmake")
      endif()
      include(${_qel_piece_dir}/${_qel_piece}.cmake)
    endif()
  endforeach()
endmacro()
