# File, folder, process and version helpers; ids, hashes and the
# JSON-to-field conversion; the 64-bit id processor.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLON_CORE_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)

set(QUILLON_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/FileVersion.h.in ${CMAKE_CURRENT_BINARY_DIR}/core/FileVersion.h @ONLY)

target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileHelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/FileHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WideTextHelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/WideTextHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CityHash.h
  ${CMAKE_CURRENT_LIST_DIR}/CityHash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdHelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/IdHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CostTableLookup.h
  ${CMAKE_CURRENT_LIST_DIR}/CostTableLookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QvtJsonFields.h
  ${CMAKE_CURRENT_LIST_DIR}/QvtJsonFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IdProcessor.h
  ${CMAKE_CURRENT_LIST_DIR}/IdProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressScope.h
  ${CMAKE_CURRENT_LIST_DIR}/ProgressScope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirectoryZip.h
  ${CMAKE_CURRENT_LIST_DIR}/DirectoryZip.cpp
)
target_include_directories(QuillonCommon PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/core)
target_link_libraries(QuillonCommon PUBLIC Kernova QVT KRVCommon KRVZip PkgConfig::QUILLON_CORE_JSONCPP
  Qt5::Core Qt5::Gui)
