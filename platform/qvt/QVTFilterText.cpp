/*
 * Turns raw values into text that can stand inside a filter expression. The like helpers escape
 * wildcards first and quote last, so the backslash put before a wildcard is itself doubled by the
 * quoting: 50% becomes '%50\\%%' in a contains pattern.
 */
#include "QVTFilterText.h"

#include <QStringList>

namespace QVTFilterText {

// Backslashes are doubled as well as quotes, so a\b'c becomes 'a\\b''c'.
QString quote(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString escapeLike(const QString &text)
{
    QString s;
    s.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            s += QLatin1Char('\\');
        s += c;
    }
    return s;
}

QString likeContains(const QString &text)
{
    return quote(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'));
}

QString likeStartsWith(const QString &text)
{
    return quote(escapeLike(text) + QLatin1Char('%'));
}

QString number(qint64 v)
{
    return QString::number(v);
}

QString number(quint64 v)
{
    return QString::number(v);
}

// An empty list gives an empty string, not a placeholder id.
QString idList(const QList<quint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (quint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

} // namespace QVTFilterText
