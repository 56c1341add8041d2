/*
 * Converts text to pinyin by way of its GBK bytes. textToPinyin() walks the bytes, copies ASCII
 * and turns each double-byte character into a row-and-cell code for toPinyin(). That looks the
 * code up in one of two tables: sorted ranges for level 1, one entry per cell for level 2. The
 * flags of the converter then shorten the syllable, set its case and add the separator.
 */
#include "PinyinConverter.h"

#include <QTextCodec>

#include <algorithm>
#include <iterator>

namespace {

struct PinyinRange
{
    int firstCode;
    const char *syllable;
};

#include "PinyinTable.inc"

constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2Row = 56;
constexpr int kLevel2LastRow = 87;
constexpr int kCellsPerRow = 94;

static_assert(std::size(kLevel2) == (kLevel2LastRow - kLevel2Row + 1) * kCellsPerRow,
              "level-2 table covers rows 56 to 87");

// The range that holds the code is the one just before the first range starting above it, so
// kLevel1Ranges must stay sorted by firstCode. A code below the first range gives "?".
QByteArray level1Syllable(int code)
{
    const PinyinRange *end = std::end(kLevel1Ranges);
    const PinyinRange *it = std::upper_bound(
        std::begin(kLevel1Ranges), end, code,
        [](int c, const PinyinRange &r) { return c < r.firstCode; });
    if (it == std::begin(kLevel1Ranges))
        return QByteArrayLiteral("?");
    return QByteArray((it - 1)->syllable);
}

QString caseSyllable(const QString &syllable, bool keepFirstUpper, bool keepRestUpper)
{
    QString out = syllable;
    for (int i = 0; i < out.size(); ++i) {
        const bool keep = i == 0 ? keepFirstUpper : keepRestUpper;
        if (!keep)
            out[i] = out[i].toLower();
    }
    return out;
}

} // namespace

QByteArray toPinyin(int code)
{
    if (code == 110)
        return QByteArrayLiteral("--");
    if (code >= kLevel1First && code <= kLevel1Last)
        return level1Syllable(code);
    const int row = code / 100;
    const int cell = code % 100;
    if (row >= kLevel2Row && row <= kLevel2LastRow && cell >= 1 && cell <= kCellsPerRow) {
        // Cells count from 1, so row 56 cell 1 is index 0 and row 57 cell 1 is index 94. An empty
        // entry falls through to "?".
        const char *s = kLevel2[(row - kLevel2Row) * kCellsPerRow + cell - 1];
        if (*s)
            return QByteArray(s);
    }
    return QByteArrayLiteral("?");
}

const PinyinConverter &pinyinConverter()
{
    static constexpr PinyinConverter shared(true, true, true, false);
    return shared;
}

QString PinyinConverter::textToPinyin(const QString &text) const
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    QByteArray bytes = gbk->fromUnicode(text);
    // The text ends at the first NUL character; what follows it is dropped.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);

    QString out;
    const QLatin1Char slash('/');
    for (int i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += QLatin1Char(static_cast<char>(b));
            if (slashSeparator)
                out += slash;
            ++i;
            continue;
        }
        // A lead byte without its second byte is skipped and adds nothing.
        if (i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        // Every double-byte character of the code page is one unit; those
        // outside GB2312 have no syllable.
        const auto b2 = static_cast<unsigned char>(bytes[i + 1]);
        QString syllable = QStringLiteral("?");
        // The bytes D6 D0 give row 54, cell 48, so code 5448.
        if (b >= 0xA1 && b2 >= 0xA1)
            syllable = QString::fromUtf8(toPinyin((b - 0xA0) * 100 + (b2 - 0xA0)));
        // Shortening comes before the case step, so keepRestUpper has no effect on a single
        // letter.
        if (firstLetterOnly && !syllable.isEmpty())
            syllable.truncate(1);
        out += caseSyllable(syllable, keepFirstUpper, keepRestUpper);
        if (slashSeparator)
            out += slash;
        i += 2;
    }
    return out;
}
