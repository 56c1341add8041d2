# Shared helpers for targets and tests.

# quillon_add_gtest(<name> SOURCES ... [LIBS ...] [GUI] [LABELS ...])
# A GoogleTest binary registered with CTest. GUI tests get a QApplication
# (run under xvfb-run); the others a QCoreApplication.
function(quillon_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE QuillonTestSupportGui)
  else()
    target_link_libraries(${name} PRIVATE QuillonTestSupport)
  endif()
  target_link_libraries(${name} PRIVATE QuillonTestSanitizerOptions ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  set(label_props)
  if(ARG_LABELS)
    set(label_props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ${label_props}
      TIMEOUT 300)
endfunction()

# quillon_add_benchmark(<name> SOURCES ... [LIBS ...])
function(quillon_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
