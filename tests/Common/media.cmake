quillon_add_gtest(test_common_media
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/H264FileWriterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PinyinConverterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PictureReaderTest.cpp
  LIBS QuillonTestMediaProbe QuillonCommon)

quillon_add_gtest(test_common_mp3player GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Mp3PlayerTest.cpp
  LIBS QuillonTestMediaProbe QuillonCommon Qt5::Test)
