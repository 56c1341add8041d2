# Work calendar, schedule roll-up and query builders on the table engine.
target_sources(QuillonCommon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommonServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PXMRestDay.h
  ${CMAKE_CURRENT_LIST_DIR}/PXMRestDay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScheduleRollUp.cpp
)
target_link_libraries(QuillonCommon PUBLIC QVT)
