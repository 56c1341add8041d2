#pragma once

#include <QString>
#include <QVector>

// One node of an id tree handed to the check tree.
struct TreeNodeData
{
    qint64 id = -1; // -1: no id, the node is identified by its key
    QString text;
    QVector<TreeNodeData> children;
    QString key;
    int order = 0;
};

// First top-level node with the id, or null; children are not searched.
TreeNodeData *findTreeNodeById(QVector<TreeNodeData> &nodes, qint64 id);
