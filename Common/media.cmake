# Media, archive and text helpers without widgets. The H.264 writer encodes
# through the video maker of platform/video.
find_package(Qt5 5.15 REQUIRED COMPONENTS Multimedia)
pkg_check_modules(QUILLON_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavutil)

target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioDevice.h
  ${CMAKE_CURRENT_LIST_DIR}/AudioDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/H264FileWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerDevice.h
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayerDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Player.h
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureReader.h
  ${CMAKE_CURRENT_LIST_DIR}/PictureReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PinyinConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRunner.cpp
)
target_link_libraries(QuillonCommon PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Multimedia
  KRVCommon KRVZip QVT xvideo PRIVATE PkgConfig::QUILLON_FFMPEG)
