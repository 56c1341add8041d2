/*
 * Registers the quantity windows' resources and the record panels' once, on the first call.
 */
#include "QuantityResources.h"

#include <RotateButton.h>

#include <QtGlobal>

static void initQuantitiesQrc()
{
    Q_INIT_RESOURCE(Quantities);
    ensureRecordPanelResources();
}

void ensureQuantityResources()
{
    static const bool done = (initQuantitiesQrc(), true);
    Q_UNUSED(done);
}
