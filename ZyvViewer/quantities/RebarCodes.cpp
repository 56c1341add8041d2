/*
 * Turns stored rebar codes into captions and joins them into the one-line rebar text of a quantity
 * row. The rebar filter later splits that text and compares the parts as plain strings, so
 * captions, diameter spelling and part order have to agree on both sides.
 */
#include "RebarCodes.h"

#include <EdoBarQuantity.h>

namespace {

// size must be the length of table, as it is the only upper bound. With the five bar types, code 4
// gives the last caption, while 5 and -1 give an empty string.
QString pick(const char *const *table, int size, int code)
{
    return code >= 0 && code < size ? QString::fromUtf8(table[code]) : QString();
}

} // namespace

QString barTypeText(int code)
{
    static const char *const t[] = {"普通钢筋", "冷轧带肋", "冷轧扭", "钢绞线", "预应力钢丝"};
    return pick(t, 5, code);
}

QString barClassificationText(int code)
{
    static const char *const t[] = {"直筋", "箍筋", "马凳筋", "梁垫铁"};
    return pick(t, 4, code);
}

QString jointTypeText(int code)
{
    static const char *const t[] = {"绑扎", "单面焊", "双面焊", "电渣压力焊", "锥螺纹连接",
                                    "直螺纹连接", "对焊", "套管挤压", "锥螺纹(可调型)", "气压焊"};
    return pick(t, 10, code);
}

const QVector<RebarGradeGroup> &rebarGradeGroups()
{
    static const QVector<RebarGradeGroup> groups = {
        {QStringLiteral("11G"),
         {QStringLiteral("HPB300"), QStringLiteral("HRB335"), QStringLiteral("HRB400"), QStringLiteral("RRB400"),
          QStringLiteral("HRB500"), QStringLiteral("HRBF500"), QStringLiteral("HRBF335"), QStringLiteral("HRBF400"),
          QStringLiteral("HRB335E"), QStringLiteral("HRB400E"), QStringLiteral("HRB500E"), QStringLiteral("HRBF335E"),
          QStringLiteral("HRBF400E"), QStringLiteral("HRBF500E"), QStringLiteral("冷轧带肋钢筋"),
          QStringLiteral("冷轧扭钢筋")}},
        {QStringLiteral("03G"),
         {QStringLiteral("一级钢"), QStringLiteral("二级钢"), QStringLiteral("三级钢"), QStringLiteral("新三级钢")}},
    };
    return groups;
}

const QStringList &rebarDiameters()
{
    static const QStringList list = QStringLiteral(
                                        "3 4 4.5 5 5.5 6 6.5 7 7.5 8 8.5 9 9.5 10 10.5 11 11.5 12 14 16 18 20 22 25 28 30 32 36 38 40 50")
                                        .split(QLatin1Char(' '));
    return list;
}

// Spells a diameter as rebarDiameters() does, without trailing zeros; "12.0" would not match the
// list's "12".
QString rebarDiameterText(double diameter)
{
    return QString::asprintf("%g", diameter);
}

// Codes 0, 1 and 0 with grade HRB400 and diameter 12 give "普通钢筋;箍筋;HRB400;12;绑扎". An unknown code
// leaves its part empty but keeps the separator, so the later parts do not shift.
QString rebarText(const EdoBarQuantity &bar)
{
    const QChar sep(QLatin1Char(';'));
    return barTypeText(bar.typeCode) + sep + barClassificationText(bar.classCode) + sep + bar.grade + sep +
           rebarDiameterText(bar.diameter) + sep + jointTypeText(bar.jointTypeCode);
}
