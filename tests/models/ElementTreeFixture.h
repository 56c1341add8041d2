#pragma once
// Element trees for the tests: scene nodes in the animation document's
// node map, grouping documents, and the rows of a tree as text.
#include <AniAction.h>
#include <NodeElementModel.h>

#include <json/json.h>

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { PrintTo(list.join(QStringLiteral(" | ")), os); }

namespace elementtreetest {

// One top-level row of a grouping document: id, kind, user text and the
// ids of its element children.
struct Row
{
    quint64 id;
    int kind;
    QString name;
    std::vector<quint64> children;
};
Json::Value grouping(const std::vector<Row> &rows);

// Element nodes tagged with the ids (VisualNodeAni named by the identity
// texts, when given), made the node map of the primary document.
AniNodeList setDocumentElements(const std::vector<uint32_t> &ids, const std::vector<QString> &identities = {});
void clearDocument();

// "A[5 9] D[7]": each top-level row's displayed name and its children's ids.
QString treeText(const QStandardItemModel &model);
// The items' check states as "u", "p" or "c", breadth-first.
QString checkText(const QStandardItemModel &model);

} // namespace elementtreetest
