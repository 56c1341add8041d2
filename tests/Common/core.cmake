quillon_add_gtest(test_common_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CoreFilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoreIdsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoreJsonFieldTest.cpp
  LIBS QuillonCommon)
