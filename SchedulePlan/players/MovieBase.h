#pragma once
// Base of everything a simulation viewport plays: a record, a date range
// in local milliseconds (both ends inclusive) and a state that runs
// 0 (not applied) -> 1 (applied) -> 2 (released).
#include <EdoNode.h>
#include <SimViewport.h>
#include <QVTRecord.h>
#include <vgx/CRefPtr.h>

#include <QList>
#include <QtGlobal>

class SimViewport;

class MovieBase : public SimMovie
{
public:
    MovieBase(SimViewport *viewer, const QVTRecord &record);
    ~MovieBase() override;
    MovieBase(const MovieBase &) = delete;
    MovieBase &operator=(const MovieBase &) = delete;

    // t: the simulated time, ms since the epoch.
    void evaluate(qint64 t) override = 0;

    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    int state() const { return m_state; }
    const QVTRecord &record() const { return m_record; }

    // The claim bits movies keep in a node's tag value: bits 0-1 for the
    // colour movie (1 active, 2 released), bits 2-3 for the show/hide movie
    // (4 active, 8 released).
    static int claims(const vgx::CSceneNode *node);
    static void markColour(vgx::CSceneNode *node, int pair);
    static void markShowHide(vgx::CSceneNode *node, int pair);

    // Local midnight of a date in ms.
    static qint64 dayStartMs(const QDate &date);

protected:
    // start_date .. end_date, or the linked task's planned dates.
    void loadDates();
    // The nodes of the ids in edo_list.
    QList<vgx::CRefPtr<EdoNode>> loadNodes() const;
    // The "keyFrame" member of key_frame; false when absent or null.
    bool keyFrame(class QJsonObject &out) const;

    SimViewport *m_viewer;
    QVTRecord m_record;
    qint64 m_startMs = 0, m_endMs = 0;
    int m_state = 0;
};

// The movie of a feature_animation row by its feature_type (1 text,
// 2 picture, 3 colour, 4 path, 5 show/hide, 6 camera); null for others.
MovieBase *createFeatureMovie(SimViewport *viewer, const QVTRecord &record);
