# The element tree and the element-type check tree.
quillon_add_gtest(test_common_edotree GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ControlShot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TableFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EdoTreeFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EdoTreeTest.cpp
  LIBS QuillonCommon Qt5::Test)
