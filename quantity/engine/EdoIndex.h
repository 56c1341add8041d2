#pragma once
// The flat, process-wide index from element id to element: every element
// of the element manager and all its children at every depth. It does not
// own the elements. When the manager unloads its elements (or the project
// closes) the index is emptied and filled again on its next use.
#include <Edo.h>

#include <QHash>

class EdoIndex : public QHash<EDOID, Edo *>
{
public:
    // Starts empty and fills itself.
    EdoIndex();

    Edo *findEdoById(EDOID id) const { return value(id, nullptr); }
    // Empties the index and fills it again.
    void rebuildAllEdoIndex();
    // Adds the manager's elements (listed id) and their children (own id);
    // an id met again replaces the earlier entry.
    void fillEdoIndex();
    // Rebuilds when the manager unloaded elements since the last fill.
    void refreshIfUnloaded();

private:
    void addChildren(Edo *edo);

    quint64 m_generation = 0;
};

// The one index of the process; filled on first use.
EdoIndex &allEdoIndex();
