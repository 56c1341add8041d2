#pragma once
// The markers of one panel record: filed by marker id, selected together.
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

class ImageMarkerNode;

// The marker states by picture, for the groups of an owner that outlives
// them: markers of every group of a kind then draw together.
class MarkerStateCache
{
public:
    vgx::CStateSet *state(const QString &imagePath);

private:
    QHash<QString, vgx::CRefPtr<vgx::CStateSet>> m_states;
};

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
    // markers (and for all groups sharing a cache), so that they draw together.
    vgx::CStateSet *markerState(bool selected, const QString &imagePath);
    void shareStates(MarkerStateCache *cache) { m_shared = cache; }

private:
    MarkerStateCache *m_shared = nullptr;
    vgx::CRefPtr<vgx::CStateSet> m_states[2];
    QString m_name;
    QMap<quint64, ImageMarkerNode *> m_markers;
    quint64 m_recordId;
};
