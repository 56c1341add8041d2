quillon_add_gtest(test_common_schedule
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TableFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PXMRestDayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScheduleQueriesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScheduleRollUpTest.cpp
  LIBS QuillonCommon)
