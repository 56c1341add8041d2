quillon_add_gtest(test_common_geometry
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GeometryHelpersTest.cpp
  LIBS QuillonCommon)
