quillon_add_gtest(test_common_elements GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TableFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EdoQueriesTest.cpp
  LIBS QuillonCommon)
