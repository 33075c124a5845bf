# Helpers shared by every subsystem's CMakeLists.
#
# rk_library(<name> CORE|UI SOURCES ... LIBS ...)
#   CORE libraries hold widget-free logic and are also built by the sanitizer build.
#   UI libraries (widgets, mpv, SDL) are skipped there.
# rk_test(<name> CORE|UI|DISPLAY SOURCES ... LIBS ... [TIMEOUT s])
#   One QtTest executable registered with CTest. CORE tests also run under the sanitizers.
#   UI tests run on the offscreen platform; DISPLAY tests need the X server that the
#   test command starts (xvfb-run).

function(rk_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(RK_SANITIZE AND NOT kind STREQUAL "CORE")
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

function(rk_test name kind)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(RK_SANITIZE AND NOT kind STREQUAL "CORE")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE RK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             RK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  if(kind STREQUAL "DISPLAY")
    set(env "")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# add_subdirectory for each listed folder that exists, so subsystems can land independently.
function(rk_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
