quillon_add_gtest(test_common_media
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PinyinConverterTest.cpp
  LIBS QuillonCommon)
