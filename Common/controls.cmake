# Reusable widgets: edits and validators, popup and push buttons, status
# light, header style, combos, search boxes, picture preview, QR code and
# the check tree.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLON_CONTROLS_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)

target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Res/controls.qrc
  ${CMAKE_CURRENT_LIST_DIR}/ControlResources.h
  ${CMAKE_CURRENT_LIST_DIR}/ControlResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineEditEx.h
  ${CMAKE_CURRENT_LIST_DIR}/LineEditEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumericLineEdits.h
  ${CMAKE_CURRENT_LIST_DIR}/NumericLineEdits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstantPopupButton.h
  ${CMAKE_CURRENT_LIST_DIR}/InstantPopupButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightPoint.h
  ${CMAKE_CURRENT_LIST_DIR}/LightPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderViewStyle.h
  ${CMAKE_CURRENT_LIST_DIR}/HeaderViewStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PushButton.h
  ${CMAKE_CURRENT_LIST_DIR}/PushButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueryLineEdit.h
  ${CMAKE_CURRENT_LIST_DIR}/QueryLineEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueryEditWidget.h
  ${CMAKE_CURRENT_LIST_DIR}/QueryEditWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PicPreview.h
  ${CMAKE_CURRENT_LIST_DIR}/PicPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiComboBox.h
  ${CMAKE_CURRENT_LIST_DIR}/MultiComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QRWidget.h
  ${CMAKE_CURRENT_LIST_DIR}/QRWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeNodeData.h
  ${CMAKE_CURRENT_LIST_DIR}/TreeWidget.h
  ${CMAKE_CURRENT_LIST_DIR}/TreeWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPointComboBox.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewPointComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlMessages.h
  ${CMAKE_CURRENT_LIST_DIR}/ControlMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomLabel.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenuHeaderView.h
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenuHeaderView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenuTableView.h
  ${CMAKE_CURRENT_LIST_DIR}/ContextMenuTableView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataSourceViews.h
  ${CMAKE_CURRENT_LIST_DIR}/DataSourceViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridDataBaseUi.h
  ${CMAKE_CURRENT_LIST_DIR}/GridDataBaseUi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomDataSourceModel.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomDataSourceModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomItemDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomItemDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SortableHeaderWidget.h
  ${CMAKE_CURRENT_LIST_DIR}/SortableHeaderWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransBackgroundTableView.h
  ${CMAKE_CURRENT_LIST_DIR}/TransBackgroundTableView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolBar.h
  ${CMAKE_CURRENT_LIST_DIR}/ToolBar.cpp
)
target_link_libraries(QuillonCommon PUBLIC Qt5::Widgets QVTGrid PRIVATE PkgConfig::QUILLON_CONTROLS_QRENCODE)
