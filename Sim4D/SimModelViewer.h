#pragma once
// The viewport of a simulation: the hooks its players use (its record id,
// display range, specialty transparencies, element tracks and the
// process-wide playing flag). The viewport's life cycle builds on these.
#include <ViewerBase.h>

#include <QHash>
#include <QSet>

// What a viewport keeps per element while it plays: brought to a time.
class SimElementTrack
{
public:
    virtual ~SimElementTrack() = default;
    virtual void apply(double ms) = 0;
};

class SimModelViewer : public ViewerBase
{
    Q_OBJECT
public:
    using ElementTracks = QHash<quint64, SimElementTrack *>;

    explicit SimModelViewer(QWidget *parent = nullptr);
    ~SimModelViewer() override;

    // The id of the viewport's simulate_viewer row, also its "viewerId"
    // property.
    quint64 viewerId() const;
    void setViewerId(quint64 id);

    // The floors and element types the viewport leaves out.
    void setDisplayRange(const QSet<quint64> &hiddenFloors, const QSet<quint64> &hiddenTypes);
    bool isElementShown(quint64 floorId, int elementTypeId) const;

    // Percent by specialty id; 0 for one without a setting.
    void setSpecialtyTransparencies(const QHash<int, int> &percent) { m_transparency = percent; }
    int specialtyTransparency(int specialtyId) const { return m_transparency.value(specialtyId, 0); }

    // Element id -> track, owned here; the schedule movies fill it.
    ElementTracks &elementTracks() { return m_tracks; }
    void applyElementTracks(double ms);
    void deleteElementTracks();

    // Set while any viewport plays; growth clips only then.
    static bool simulationPlaying();
    static void setSimulationPlaying(bool playing);

private:
    QSet<quint64> m_hiddenFloors, m_hiddenTypes;
    QHash<int, int> m_transparency;
    ElementTracks m_tracks;
};
