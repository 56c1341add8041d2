#pragma once
// Codes of the table engine. The values are the ones callers pass and are
// saved in model files; do not renumber.
#include <QtGlobal>

enum QVTTableKind {
    qtkNormal = 0
};

enum QVTFieldKind {
    qfkPrimaryKey = 0,
    qfkForeignKey = 1,   // link to a master table (or to its own table: a tree)
    qfkData = 2,
    qfkEnum = 3,         // integer with value names ("1=a|2=b")
    qfkOther = 4,
    qfkCalculated = 5    // value from its default expression, never stored
};

enum QVTDataType {
    qdtString = 0,
    qdtBoolean = 1,
    qdtInteger = 2,      // 2..6: integer kinds, all kept as 64-bit
    qdtSmallInt = 3,
    qdtByte = 4,
    qdtWord = 5,
    qdtLongWord = 6,
    qdtFloat = 7,
    qdtDecimal = 8,      // a double; Precision only governs display
    qdtDateTime = 9,     // day number since 1899-12-30, fraction = time of day
    qdtMemo = 10,
    qdtBlob = 11,
    qdtWideString = 12,
    qdtInt64 = 13,       // signed 64-bit
    qdtWideMemo = 14,
    qdtUInt64 = 15       // unsigned 64-bit, the record-id type
};

enum QVTMode {
    qmDesign = 0,        // schema edits; no events
    qmLoad = 1,          // bulk fill; no events
    qmNormal = 2         // everything
};

namespace qvt {
inline bool isTextType(int t) { return t == qdtString || t == qdtMemo || t == qdtWideString || t == qdtWideMemo; }
inline bool isIntegerType(int t) { return (t >= qdtInteger && t <= qdtLongWord) || t == qdtInt64 || t == qdtUInt64; }
inline bool isFloatType(int t) { return t == qdtFloat || t == qdtDecimal || t == qdtDateTime; }
inline bool isValidDataType(int t) { return t >= 0 && t <= 15; }
}
