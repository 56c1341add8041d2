#pragma once
// Building filter texts from outside values. Any value that comes from a
// user, a file or a peer must pass through these helpers before it is put
// into a filter, so that a quote or wildcard in it cannot change the filter.
//
//   table.createRecordList(QStringLiteral("name = %1").arg(QVTFilterText::quote(name)));
//   table.createRecordList(QStringLiteral("Name like %1").arg(QVTFilterText::likeContains(text)));
//   QStringLiteral("id in [%1]").arg(QVTFilterText::idList(ids));
#include <QList>
#include <QString>

namespace QVTFilterText {
// 'text' with every ' doubled: a text literal.
QString quote(const QString &text);
// A like pattern matching values that contain / start with the text; "%",
// "_" and "\" in the text match themselves.
QString likeContains(const QString &text);
QString likeStartsWith(const QString &text);
// Escapes like wildcards only (no quotes added).
QString escapeLike(const QString &text);
QString number(qint64 v);
QString number(quint64 v);
QString idList(const QList<quint64> &ids);
}
