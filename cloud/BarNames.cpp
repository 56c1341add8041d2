/*
 * Turns rebar and joint type codes into display names by using the code as an index into a fixed
 * list.
 */
#include "BarNames.h"

#include <QStringList>

QString barTypeName(int code)
{
    // The position is the code, so the order must stay and new names go at the end; code 5 or -1
    // gives an empty string.
    static const QStringList names{QStringLiteral("普通钢筋"), QStringLiteral("冷轧带肋"), QStringLiteral("冷轧扭"),
                                   QStringLiteral("钢绞线"), QStringLiteral("预应力钢丝")};
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}

QString joinTypeName(int code)
{
    static const QStringList names{QStringLiteral("绑扎"),       QStringLiteral("单面焊"),
                                   QStringLiteral("双面焊"),     QStringLiteral("电渣压力焊"),
                                   QStringLiteral("锥螺纹连接"), QStringLiteral("直螺纹连接"),
                                   QStringLiteral("对焊"),       QStringLiteral("套管挤压"),
                                   QStringLiteral("锥螺纹(可调型)"), QStringLiteral("气压焊")};
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}
