#pragma once

#include <QByteArray>
#include <QString>

// Turns Chinese text into the Latin letters of its Mandarin readings, one
// syllable per GB2312 character; ASCII passes through.
class PinyinConverter
{
public:
    constexpr PinyinConverter(bool firstLetterOnly, bool keepFirstUpper, bool keepRestUpper,
                              bool slashSeparator)
        : firstLetterOnly(firstLetterOnly), keepFirstUpper(keepFirstUpper),
          keepRestUpper(keepRestUpper), slashSeparator(slashSeparator)
    {
    }

    QString textToPinyin(const QString &text) const;

    bool firstLetterOnly;
    bool keepFirstUpper;
    bool keepRestUpper;
    bool slashSeparator;
};

// The shared converter: capital initials, no separator ("中国" gives "ZG").
const PinyinConverter &pinyinConverter();

// Syllable of a GB2312 row-and-cell code (row * 100 + cell) in capitals,
// UTF-8; "?" when the table has none.
QByteArray toPinyin(int code);
