# Schedule queries over the graphics library's elements.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EdoQueries.h
  ${CMAKE_CURRENT_LIST_DIR}/EdoQueries.cpp
)
target_link_libraries(QuillonCommon PUBLIC zyvgraphics QVT ZYVControls Qt5::Widgets)
