#pragma once
// The display states of the tracked-element model view and what they do to
// the view: untracked elements see-through, tracked components in the
// finish colour of their furthest finished procedure. Widget-free; the
// view is reached through TrackedElementView.
#include <QHash>
#include <QList>
#include <QSet>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <memory>
#include <optional>
#include <vector>

class QVTAfterUpdateFieldEventHandler;
class TableChangeWatch;
class TrackedElementView;
class IQVTField;
namespace qvtd {
struct TableData;
}

class TrackedModelDisplay
{
public:
    // Alpha of untracked elements while the transparency option is on.
    static constexpr int UntrackedAlpha = 10;

    explicit TrackedModelDisplay(TrackedElementView *view);
    ~TrackedModelDisplay();

    int showModelState() const { return m_showModel; }
    int lucencyState() const { return m_lucency; }
    int procedureColourState() const { return m_procedureColour; }

    // Only stored; colouring runs while it is 2.
    void setShowModel(int state) { m_showModel = state; }
    // Clears all transparency; at 2 the untracked visible elements fade.
    void setLucency(int state);
    // Stores the state; while the model is shown, 2 colours the ticked
    // plans' components and anything else takes every temporary colour off.
    void setProcedureColour(int state);
    // After a filter of the view: transparency again when on, then colours.
    void afterFilter();
    // After a cloud update: every temporary colour off, then afterFilter.
    void refresh();

    // Ids of the elements any component of any plan covers, in one pass.
    static QSet<quint64> trackedEdoIds();
    // The colour of each component of the plan whose furthest finished
    // procedure (by the item's procedure order) has a finish colour.
    static QHash<quint64, quint32> componentColours(const QVTRecord &plan);

private:
    void colourCheckedPlans();
    // The tracked ids and the colours of the ticked plans, read again only
    // after their tables changed; the untracked ones among the visible,
    // worked out again only when either side changed.
    const QSet<quint64> &cachedTrackedIds();
    const QSet<quint64> &untrackedAmong(const QSet<quint64> &visible);
    // The kept colouring: what it reads of each table, each part read again
    // only after a field of it was written (or rows came, went or moved),
    // and every element link of every plan's components in plan and
    // component order (rgb -1: no colour), put together again from the
    // parts after any of them changed.
    struct Colouring;
    const Colouring &cachedColouring();
    void readProcedureRows();
    // Finish dates written on procedure rows since the last colouring go
    // into the kept rows, and their components take their colours again.
    // False when the kept rows cannot tell.
    bool takeFinishDates();
    void onFinishWritten(IQVTField *field, bool);
    void watchFinishDates();

    TrackedElementView *m_view;
    std::unique_ptr<TableChangeWatch> m_idsWatch;
    // One per table the colouring reads.
    std::vector<std::unique_ptr<TableChangeWatch>> m_colourWatches;
    std::unique_ptr<Colouring> m_colouring;
    // Procedure rows whose finish date was written since the last colouring.
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_finishHandler;
    QVTWeakTable m_finishTable;
    std::vector<QVTRecord> m_finishWritten;
    bool m_finishOverflow = false;
    QSet<quint64> m_trackedIds;
    bool m_untrackedValid = false;
    QSet<quint64> m_untrackedOf, m_untracked;
    int m_showModel = 0;
    int m_lucency = 0;
    int m_procedureColour = 0;
};
