# Helpers on the 3D viewer.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ViewHelpers.cpp
)
target_link_libraries(QuillonCommon PUBLIC vgxview)
