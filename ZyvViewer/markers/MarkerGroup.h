#pragma once
// The markers of one panel record: filed by marker id, selected together.
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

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

    // The state of the group's plain or selected picture, one for all its
    // markers, so that they draw together.
    vgx::CStateSet *markerState(bool selected, const QString &imagePath);

private:
    vgx::CRefPtr<vgx::CStateSet> m_states[2];
    QString m_name;
    QMap<quint64, ImageMarkerNode *> m_markers;
    quint64 m_recordId;
};
