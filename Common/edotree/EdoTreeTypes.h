#pragma once
// Ids and element tables shared by the element tree and its users.
#include <Edo.h>

#include <QHash>
#include <QSet>

class EdoManager;

using FLOORID = quint64;
using EDOID = quint64;
using UINT64 = quint64;

// floor id -> element type id -> element id -> element (owned by the element manager).
using FloorTypeEdoHash = QHash<FLOORID, QHash<UINT64, QHash<EDOID, Edo *>>>;
// floor id -> element ids.
using FloorEdoIds = QHash<FLOORID, QSet<EDOID>>;

// The element manager of the open project; null when none is made.
EdoManager *currentEdoManager();
// The element is cut into slices.
bool edoHasSlice(const Edo *edo);
// The element types of the elements filed under the site; false when the
// manager has no such site.
bool siteElementTypeIds(EdoManager *manager, quint64 siteId, QSet<UINT64> &typeIds);
