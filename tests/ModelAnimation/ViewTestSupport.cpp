/*
 * Reads the tree's rows as text for comparison with the document, and answers modal dialogs from a
 * timer, which still fires while a dialog's own event loop blocks the test.
 */
#include "ViewTestSupport.h"

#include <KeyFrameTreeItem.h>
#include <KeyFrameTreeView.h>
#include <KeyFrameTreeViewModel.h>

#include <QApplication>
#include <QStandardItem>
#include <QTimer>

namespace {

std::string outlineOf(const QStandardItem *parent)
{
    std::string out;
    for (int r = 0; r < parent->rowCount(); ++r) {
        const QStandardItem *cell = parent->child(r, 0);
        if (!out.empty())
            out += ",";
        out += cell->text().toStdString();
        // Groups get brackets even when empty, as in "g()", so they differ from plain actions.
        if (cell->data(KeyFrameTreeItem::KindRole).toInt() == KeyFrameTreeItem::GroupItem)
            out += "(" + outlineOf(cell) + ")";
    }
    return out;
}

} // namespace

std::string treeOutline(const KeyFrameTreeView &tree)
{
    return outlineOf(tree.treeModel()->invisibleRootItem());
}

std::vector<std::string> treeVisibleNames(KeyFrameTreeView &tree)
{
    std::vector<std::string> names;
    // indexBelow steps over rows hidden in collapsed groups.
    for (QModelIndex i = tree.treeModel()->index(0, 0); i.isValid(); i = tree.indexBelow(i))
        names.push_back(i.data().toString().toStdString());
    return names;
}

void whenModal(std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before answering, so a second dialog opened by the answer is not answered
            // too. The timer is inside its own signal, hence deleteLater.
            poll->stop();
            poll->deleteLater();
            answer(w);
        }
    });
    poll->start();
}
