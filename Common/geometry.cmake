# Value, colour and geometry helpers on the 3D layer's maths.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GeometryHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ValueHelpers.cpp
)
target_link_libraries(QuillonCommon PUBLIC vgxcore vgxgeom vgxscene)
