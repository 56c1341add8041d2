#pragma once

#include <QList>
#include <QStandardItemModel>

// Item model of the action tree: five columns, the row icons, and the drag
// and drop of rows, which never moves a row itself: a drop is handed on as
// sigDragDropData and the rows follow the document's change notifications.
class KeyFrameTreeViewModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit KeyFrameTreeViewModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The ids of the set in display order (pre-order over all rows).
    QList<uint> orderedIds(const QSet<uint> &ids) const;

signals:
    void sigDragDropData(const QList<uint> &lsDragItemId, int dropRow, uint parentId);

private:
    void setDropTargets(bool topLevel, bool groups) const;
};
