# The element tree (model and view) and the element-type check tree, on
# the graphics library's elements and the project database.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EdoTreeTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/EdoTreeTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeDataNode.h
  ${CMAKE_CURRENT_LIST_DIR}/TreeDataNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeDataModel.h
  ${CMAKE_CURRENT_LIST_DIR}/TreeDataModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EdoTreeView.h
  ${CMAKE_CURRENT_LIST_DIR}/EdoTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElementTypeTreeWidget.h
  ${CMAKE_CURRENT_LIST_DIR}/ElementTypeTreeWidget.cpp
)
target_link_libraries(QuillonCommon PUBLIC zyvgraphics Kernova Quedra QVT Qt5::Widgets)
