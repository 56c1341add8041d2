# Move-up and move-down actions of grids, and a grid's current record.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GridMoveActions.h
  ${CMAKE_CURRENT_LIST_DIR}/GridMoveActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridCurrentRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/GridCurrentRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Res/gridactions.qrc
)
target_link_libraries(QuillonCommon PUBLIC QVTGrid Qt5::Widgets)
