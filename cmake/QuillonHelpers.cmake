# Shared helpers for targets and tests.

set(QUILLON_TEST_LABELS "" CACHE STRING "Build and register only the tests carrying one of these labels (every test when empty)")

# quillon_add_gtest(<name> SOURCES ... [LIBS ...] [GUI] [X11] [GL] [ISOLATED]
#                   [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s] [SHARDS n]
#                   [COST c])
# A GoogleTest binary registered with CTest as one test that runs all its
# cases in one process (a sanitized process start costs more than most cases);
# ISOLATED registers every case as its own CTest test in its own process, for
# binaries whose cases share process-wide state. GUI tests get a QApplication on
# Qt's offscreen platform (no window-system round trips, cheap to start); the
# others a QCoreApplication. X11 runs a GUI binary on the X server instead,
# for tests whose metrics or focus follow the real window system. GL marks
# tests that show OpenGL widgets (implies X11). SHARDS n registers the binary
# as n CTest tests <name>_1..<name>_n, each running every n-th case (gtest's
# sharding), so that a long binary spreads over the cores; COST is CTest's
# estimate of a test's length, so that a fresh build directory (without
# CTest's recorded times) starts its long tests first. Sanitizer settings come
# from quillon_use_sanitizer_defaults, as for every program.
function(quillon_add_gtest name)
  cmake_parse_arguments(ARG "GUI;X11;GL;ISOLATED" "TIMEOUT;SHARDS;COST" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(ARG_GL)
    set(ARG_X11 ON)
  endif()
  if(ARG_X11)
    set(ARG_GUI ON)
  endif()
  # A tree built for some labels only (the Release check builds its smoke
  # tests) defines and registers the other binaries but does not build them:
  # it runs only the tests of those labels.
  set(selected ON)
  if(QUILLON_TEST_LABELS)
    set(selected OFF)
    foreach(label IN LISTS QUILLON_TEST_LABELS)
      if(label IN_LIST ARG_LABELS)
        set(selected ON)
      endif()
    endforeach()
  endif()
  if(selected)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  endif()
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE QuillonTestSupportGui)
  else()
    target_link_libraries(${name} PRIVATE QuillonTestSupport)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(QUILLON_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} REUSE_FROM QuillonPrecompiledTests)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  if(QUILLON_TSAN AND "tsan" IN_LIST ARG_LABELS)
    target_compile_options(${name} PRIVATE ${QUILLON_TSAN_FLAGS})
    set_property(GLOBAL APPEND PROPERTY QUILLON_TSAN_TESTS ${name})
    # A child of fork starts threads of its own (the engine's page thread).
    list(APPEND ARG_ENVIRONMENT "TSAN_OPTIONS=die_after_fork=0:second_deadlock_stack=1")
  endif()
  set(env ${ARG_ENVIRONMENT})
  if(ARG_X11)
    list(PREPEND env "QT_QPA_PLATFORM=xcb")
  elseif(ARG_GUI)
    list(PREPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(cost_props)
  if(ARG_COST)
    set(cost_props COST ${ARG_COST})
  endif()
  if(ARG_ISOLATED)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    # The discovered tests' properties: lists with their separators escaped,
    # empty ones left out (an empty value would be dropped and the next
    # property's name taken for it).
    set(props ${cost_props} TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
      string(REPLACE ";" "\\;" labels "${ARG_LABELS}")
      list(APPEND props LABELS "${labels}")
    endif()
    if(env)
      string(REPLACE ";" "\\;" env "${env}")
      list(APPEND props ENVIRONMENT "${env}")
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props})
  else()
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 600)
    endif()
    if(ARG_SHARDS)
      foreach(shard RANGE 1 ${ARG_SHARDS})
        math(EXPR index "${shard} - 1")
        set(shard_env ${env} "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${index}")
        add_test(NAME ${name}_${shard} COMMAND ${name})
        set_tests_properties(${name}_${shard} PROPERTIES LABELS "${ARG_LABELS}" ${cost_props} TIMEOUT ${ARG_TIMEOUT}
          ENVIRONMENT "${shard_env}")
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ${cost_props} ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
    endif()
  endif()
endfunction()

# quillon_add_benchmark(<name> SOURCES ... [LIBS ...])
function(quillon_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# quillon_use_sanitizer_defaults(<dir>)
# Links the sanitizer settings (cmake/sanitizer/SanitizerDefaults.cpp) into
# every executable defined in <dir> and below, tests and programs alike.
function(quillon_use_sanitizer_defaults dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE QuillonSanitizerDefaults)
      # The executable's dlclose must be the one every library calls.
      target_link_options(${target} PRIVATE LINKER:--export-dynamic-symbol=dlclose)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quillon_use_sanitizer_defaults(${subdir})
  endforeach()
endfunction()

# Precompiled headers (QUILLON_PRECOMPILED_HEADERS, the sanitized tree): Qt's
# core, GUI and widget headers are compiled once for all libraries and once,
# with GoogleTest's, for all tests, instead of once per source. A target may
# use another's precompiled header only where both compile with the same
# options and the holder defines no macro the user lacks, so each holder
# compiles with the options of the targets that use it and defines nothing of
# its own: the Qt module folders are plain include folders there, and the
# header includes every module by its path. Every source still includes what
# it uses: a tree configured without them must build as well.
#
# quillon_precompiled_holder(<name> <type> <header> [LIBS ...])
function(quillon_precompiled_holder name type header)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(type STREQUAL "EXECUTABLE")
    add_executable(${name} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch/PrecompiledTestMain.cpp)
  else()
    add_library(${name} SHARED EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch/PrecompiledAnchor.cpp)
    # No <name>_EXPORTS macro: the libraries that use the header lack it.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  endif()
  set(dirs)
  foreach(module Core Gui Widgets)
    get_target_property(module_dirs Qt5::${module} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND dirs ${module_dirs})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  target_include_directories(${name} SYSTEM PRIVATE ${dirs} ${CMAKE_SOURCE_DIR}/cmake/pch)
  # What every user of QtCore gets from it besides its own macro: no
  # debug-only checks outside Debug builds, and the option below.
  target_compile_definitions(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  # Qt's own option for every user of QtCore (its code is built for
  # position-independent callers).
  target_compile_options(${name} PRIVATE -fPIC)
  # The compiler cache can keep a precompiled header only when it carries no
  # time stamp (scripts/ccache-env.sh sets the matching sloppiness).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  # Qt's library by its file, without its usage requirements (its macros).
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} $<TARGET_FILE:Qt5::Core>)
  target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/${header}>")
endfunction()

# quillon_links_qt(<target> <out>)
# Whether <target> links Qt, itself or through one of the project's
# libraries it links: only then does it compile with Qt's macros and
# folders, as the precompiled header wants.
function(quillon_links_qt target out)
  get_property(known GLOBAL PROPERTY QUILLON_LINKS_QT_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY QUILLON_LINKS_QT_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # (a link cycle counts as no Qt until its answer is known)
  set_property(GLOBAL PROPERTY QUILLON_LINKS_QT_${target} OFF)
  set(result OFF)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(item IN LISTS direct interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^Qt5::")
      set(result ON)
      break()
    endif()
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        quillon_links_qt(${item} linked)
        if(linked)
          set(result ON)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QUILLON_LINKS_QT_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# quillon_use_precompiled_libraries(<dir>)
# Every library defined in <dir> and below with C++ sources that links Qt
# uses the libraries' precompiled header, except those built with hidden
# symbols (their options differ).
function(quillon_use_precompiled_libraries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    if(target STREQUAL "QuillonPrecompiledQt")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(SHARED|STATIC|MODULE|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(visibility OR "${options}" MATCHES "-fvisibility")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT "${sources}" MATCHES "\\.(cpp|cc|cxx)(;|$)")
      continue()
    endif()
    quillon_links_qt(${target} qt)
    if(qt)
      target_precompile_headers(${target} REUSE_FROM QuillonPrecompiledQt)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quillon_use_precompiled_libraries(${subdir})
  endforeach()
endfunction()
