/*
 * Makes the input of element tree tests and turns the resulting trees into short strings.
 * grouping() builds the JSON document, setDocumentElements() fills the node map of the animation
 * manager, and treeText() and checkText() reduce a model to text that one comparison can check.
 * The node map stays filled after a test, so clearDocument() is there to empty it.
 */
#include "ElementTreeFixture.h"

#include <AniActionManager.h>
#include <VisualNodeAni.h>

#include <QStringList>

namespace elementtreetest {

Json::Value grouping(const std::vector<Row> &rows)
{
    Json::Value array(Json::arrayValue);
    for (const Row &row : rows) {
        Json::Value item(Json::objectValue);
        item["id"] = Json::UInt64(row.id);
        // Kind 0, an empty name and an empty child list leave their key out altogether, so a row
        // with just id 5 becomes {"id": 5}.
        if (row.kind != 0)
            item["type"] = row.kind;
        if (!row.name.isEmpty())
            item["name"] = row.name.toStdString();
        if (!row.children.empty()) {
            Json::Value children(Json::arrayValue);
            for (quint64 id : row.children) {
                Json::Value child(Json::objectValue);
                child["id"] = Json::UInt64(id);
                children.append(child);
            }
            item["children"] = children;
        }
        array.append(item);
    }
    Json::Value document(Json::objectValue);
    document["ELEMENT_GROUPING"] = array;
    return document;
}

AniNodeList setDocumentElements(const std::vector<uint32_t> &ids, const std::vector<QString> &identities)
{
    AniNodeList nodes;
    for (size_t i = 0; i < ids.size(); ++i) {
        vgx::CRefPtr<VisualNodeAni> node(new VisualNodeAni);
        node->Tag().SetObjID(ids[i]);
        // identities may be shorter than ids; the nodes beyond its end keep the name they were
        // made with.
        if (i < identities.size())
            node->name = identities[i];
        nodes.push_back(AniNodePtr(node.get()));
    }
    // The selection has to come before instance(), so that the map of the primary document is the
    // one rebuilt. It stays in force after the return.
    AniActionManager::selectInstance(false);
    AniActionManager::instance()->rebuildNodeMap(nodes);
    return nodes;
}

void clearDocument()
{
    AniActionManager::selectInstance(false);
    AniActionManager::instance()->rebuildNodeMap({});
}

QString treeText(const QStandardItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QStandardItem *top = model.item(row);
        QStringList children;
        // One level only: grandchildren do not show, and a row without children ends in "[]".
        for (int c = 0; c < top->rowCount(); ++c)
            children << QString::number(top->child(c)->data(QuillonModule::NodeElementIdRole).toULongLong());
        rows << top->data(Qt::DisplayRole).toString() + QLatin1Char('[') + children.join(QLatin1Char(' ')) +
                    QLatin1Char(']');
    }
    return rows.join(QLatin1Char(' '));
}

QString checkText(const QStandardItemModel &model)
{
    QString text;
    // The list grows while it is walked, which gives the breadth-first order: two rows, the first
    // with one child, come out as row, row, child. The loop uses an index because push_back may
    // move the storage and would break iterators.
    std::vector<const QStandardItem *> queue{model.invisibleRootItem()};
    for (size_t next = 0; next < queue.size(); ++next) {
        const QStandardItem *entry = queue[next];
        for (int row = 0; row < entry->rowCount(); ++row)
            queue.push_back(entry->child(row));
        // Entry 0 is the invisible root, which is no row of the tree.
        if (next == 0)
            continue;
        switch (entry->checkState()) {
        case Qt::Unchecked: text += QLatin1Char('u'); break;
        case Qt::PartiallyChecked: text += QLatin1Char('p'); break;
        case Qt::Checked: text += QLatin1Char('c'); break;
        }
    }
    return text;
}

} // namespace elementtreetest
