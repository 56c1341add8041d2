#pragma once
#include <QMetaType>

// Unit of a time-line selection, mark or row; values are bits.
enum TimeLineDateType {
    DateNone = 0,
    DateYear = 1,
    DateMonth = 2,
    DateWeek = 4,
    DateDay = 8,
};

// Row layout of the time line, set by its owner.
enum TimeLineMode {
    ModeFree = 0,
    ModeYearMonthDay = 1,
    ModeYearMonthWeek = 2,
};

Q_DECLARE_METATYPE(TimeLineDateType)
