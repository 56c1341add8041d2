quillon_add_gtest(test_common_gridactions GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GridMoveActionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GridCurrentRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TableFixture.cpp
  LIBS QuillonCommon)
