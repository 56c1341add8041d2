#pragma once
// The markers of one panel record: filed by marker id, selected together.
#include <QMap>
#include <QSet>
#include <QString>

class ImageMarkerNode;

class MarkerGroup
{
public:
    MarkerGroup(const QString &name, quint64 recordId) : m_name(name), m_recordId(recordId) {}

    // Replaces an earlier entry of the id.
    void insert(quint64 id, ImageMarkerNode *marker) { m_markers[id] = marker; }
    // Drops the entries whose id is not kept; the nodes stay untouched.
    void prune(const QSet<quint64> &keep);
    void setSelected(bool selected);
    void setVisible(bool visible);

    QString name() const { return m_name; }
    quint64 recordId() const { return m_recordId; }
    const QMap<quint64, ImageMarkerNode *> &markers() const { return m_markers; }

private:
    QString m_name;
    QMap<quint64, ImageMarkerNode *> m_markers;
    quint64 m_recordId;
};
