quillon_add_gtest(test_common_view GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ViewHelpersTest.cpp
  LIBS QuillonCommon)
