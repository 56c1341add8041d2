#pragma once

#include <QMimeData>
#include <QSet>

// Drag data of the action tree: the dragged action ids, read from the object
// itself on the drop (no encoded bytes), so only this tree's drags land.
class KeyFrameTreeMimeData : public QMimeData
{
    Q_OBJECT
public:
    explicit KeyFrameTreeMimeData(const QSet<uint> &ids);

    static QString format();
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    const QSet<uint> &ids() const { return m_ids; }

private:
    QSet<uint> m_ids;
};
