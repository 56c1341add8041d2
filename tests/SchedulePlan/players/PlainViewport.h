#pragma once
// A viewport for the players without a widget or GL: the element nodes by
// floor and id, every floor and element type shown, the transparencies as
// set, and the element tracks the movies file, all applied at every walk.
#include <SimViewport.h>

#include <vgx/CViewer.h>

#include <QHash>
#include <QSet>

class PlainViewport final : public SimViewport
{
public:
    using ElementTracks = QHash<quint64, SimElementTrack *>;
    using EdoNodeTable = QHash<quint64, EdoNodeHash>;

    PlainViewport() = default;
    PlainViewport(const PlainViewport &) = delete;
    PlainViewport &operator=(const PlainViewport &) = delete;
    ~PlainViewport();

    quint64 viewerId() const override { return m_viewerId; }
    void setViewerId(quint64 id) { m_viewerId = id; }
    vgx::CViewer *viewer() override { return &m_view; }
    void setDirty() override {}
    EdoNode *getEdoNode(quint64 floor, quint64 id) const override;
    EdoNodeHash getEdosFromIds(const QSet<quint64> &ids) const override;
    // Floor id -> element id -> node (not owned).
    EdoNodeTable &getAllEdoNode() { return m_nodes; }

    bool isInDisplayRange(quint64, qint64) override { return true; }
    int specialtyTransparency(int specialtyId) override { return m_transparency.value(specialtyId, 0); }
    void setSpecialtyTransparencies(const QHash<int, int> &percent) { m_transparency = percent; }

    const ElementTracks &elementTracks() const { return m_tracks; }
    SimElementTrack *elementTrack(quint64 elementId) const override { return m_tracks.value(elementId); }
    void insertElementTrack(quint64 elementId, SimElementTrack *track) override { m_tracks.insert(elementId, track); }
    // Applies every track at the time.
    void applyElementTracks(double ms);
    void deleteElementTracks();

private:
    quint64 m_viewerId = 0;
    vgx::CViewer m_view;
    EdoNodeTable m_nodes;
    QHash<int, int> m_transparency;
    ElementTracks m_tracks;
};
