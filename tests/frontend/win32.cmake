# The Win32 layer and the program under Wine: stand-ins of the outside programs, the driver,
# the launcher and batch-link tests, and the program's own cases (frontend-wine).
if(NOT WIN32 OR NOT TARGET frontend_shell)
  return()
endif()
add_executable(standin WIN32 ${CMAKE_CURRENT_LIST_DIR}/standin.cpp)
add_executable(batchstub WIN32 ${CMAKE_CURRENT_LIST_DIR}/batchstub.cpp)
target_link_libraries(batchstub PRIVATE frontend_core user32)
add_executable(qeldrive ${CMAKE_CURRENT_LIST_DIR}/qeldrive.cpp
               ${PROJECT_SOURCE_DIR}/frontend/control_state.cpp)
target_include_directories(qeldrive PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(qeldrive PRIVATE user32)
add_executable(dialogmodel ${CMAKE_CURRENT_LIST_DIR}/dialogmodel.cpp)
target_link_libraries(dialogmodel PRIVATE frontend_core)

qel_add_gtest(frontend_shell_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp
  LIBS frontend_shell
  PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
add_dependencies(frontend_shell_test standin batchstub)

if(TARGET qelvideo)
  add_test(NAME qelvideo.imports COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-imports.sh
           $<TARGET_FILE:qelvideo> ${PROJECT_SOURCE_DIR}/deliverables/qelutil/qelutil.def)
endif()
if(TARGET qelvideo AND TARGET zivoplay)
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/frontend-wine)
  set(_script ${CMAKE_CURRENT_LIST_DIR}/frontend-wine)
  add_test(NAME qelvideo.material COMMAND ${_script} material ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${_work})
  set_tests_properties(qelvideo.material PROPERTIES FIXTURES_SETUP qelvideo_material TIMEOUT 300)
  foreach(c settings placement blank realplay play missing analyze advanced batch help version startup screen
          zivocomp kestrcomp zivomix kestrmix dialogs realadvanced)
    add_test(NAME qelvideo.${c} COMMAND ${_script} ${c} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${_work})
    set_tests_properties(qelvideo.${c} PROPERTIES FIXTURES_REQUIRED qelvideo_material RUN_SERIAL TRUE
                         RESOURCE_LOCK winini TIMEOUT 300)
  endforeach()
endif()
