quillon_add_gtest(test_common_gridactions GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GridMoveActionsTest.cpp
  LIBS QuillonCommon)
