quillon_add_gtest(test_common_controls GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ControlShot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditControlsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchAndComboTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRWidgetTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckTreeTest.cpp
  LIBS QuillonCommon Qt5::Test)
# The QR tests link the encoder directly to compare module by module.
pkg_check_modules(QUILLON_TEST_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(test_common_controls PRIVATE PkgConfig::QUILLON_TEST_QRENCODE)

quillon_add_gtest(test_common_gridcontrols GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ControlShot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TableFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GridControlsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gridcontrols/gridcontrols.qrc
  LIBS QuillonCommon QuillonZyvViewerHeader Qt5::Test)
