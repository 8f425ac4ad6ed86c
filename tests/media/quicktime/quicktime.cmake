# The QuickTime readers: movies made by GStreamer's qtmux from real material (made at build
# time by qt_material.sh), movies of the test-side writer for what qtmux does not make, damaged
# movies, and the library's process-wide state.
set(_qtt ${CMAKE_CURRENT_LIST_DIR})
set(_qt_material ${CMAKE_CURRENT_BINARY_DIR}/qt_material)
add_custom_command(
  OUTPUT ${_qt_material}/stamp
  COMMAND bash ${_qtt}/qt_material.sh ${_qt_material}
  COMMAND ${CMAKE_COMMAND} -E touch ${_qt_material}/stamp
  DEPENDS ${_qtt}/qt_material.sh ${_qtt}/qt_expected.py
  COMMENT "QuickTime movies made by qtmux from a photograph, a tone and speech")
add_custom_target(media_quicktime_material ALL DEPENDS ${_qt_material}/stamp)

add_library(test_qt_builder STATIC ${_qtt}/qt_builder.cpp)
target_include_directories(test_qt_builder PUBLIC ${PROJECT_SOURCE_DIR})

qel_add_gtest(media_quicktime_tests
  SOURCES
    ${_qtt}/qt_test_support.cpp
    ${_qtt}/qt_material_test.cpp
    ${_qtt}/qt_built_test.cpp
    ${_qtt}/qt_damaged_test.cpp
    ${_qtt}/qt_state_test.cpp
  LIBS media_quicktime test_qt_builder test_support util_alloc_qelutil
  GROUPS "QtMaterial*" "QtBuilt*" "QtDamaged*" "QtState*")
if(TARGET media_quicktime_tests)
  add_dependencies(media_quicktime_tests media_quicktime_material)
endif()

# The exports through the DLL from C (32-bit Windows build only).
if(WIN32)
  add_executable(qt_c_caller ${_qtt}/qt_c_caller.c)
  target_include_directories(qt_c_caller PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(qt_c_caller PRIVATE qelutil)
  add_dependencies(qt_c_caller media_quicktime_material)
  add_test(NAME media_quicktime_c_caller COMMAND qt_c_caller qt_material
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
