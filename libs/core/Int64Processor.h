#pragma once
// Answers the table engine's question for the id of every new record of a
// 64-bit keyed table, and once per model turns the fields marked as 64-bit
// in the schema into the engine's 64-bit integer type. The id source is
// given at construction: Kernova's own processor draws object ids, the
// application can make its own with another source.
#include "KernovaExport.h"

#include <QVTIdProvider.h>

#include <functional>

namespace Kernova {

class KERNOVA_EXPORT Int64Processor : public QVTIdProvider
{
public:
    explicit Int64Processor(std::function<quint64()> idSource);
    ~Int64Processor() override;

    // The processor of the library, with ids from XObjectID.
    static Int64Processor *instance();

    // Installs the id hooks, then upgrades the marked fields unless the
    // model carries IgnoreProcessInt64 = "True". A null model is ignored.
    void upgradeInt64Fields(QVTModel model);
    void installIdHooks(QVTModel model);
};

} // namespace Kernova
