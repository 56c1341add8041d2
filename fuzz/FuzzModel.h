#pragma once
// Reading a model file the way every model fuzz target checks it.
#include "FuzzSupport.h"
#include "QVT.h"

namespace fuzzsupport {

// Loads the bytes as a model file. A failed load must throw KRVException;
// a loaded model must be readable and writable again.
inline void loadAndUseModel(const QByteArray &bytes)
{
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent file(model);
    try {
        file.loadFromData(bytes);
    } catch (const KRVException &) {
        return;
    }
    try {
        for (int d = 0; d < model.databaseCount(); ++d) {
            const QVTTables tables = model.databases(d).tables();
            for (int i = 0; i < tables.count(); ++i) {
                QVTTable t = tables.items(i);
                for (int r = 0; r < t.recordCount() && r < 50; ++r) {
                    QVTRecord rec = t.records(r);
                    for (int f = 0; f < rec.fieldCount(); ++f)
                        rec.asString(f);
                    t.findByID64(rec.id64());
                    rec.level();
                }
                t.newRecord();
            }
        }
        file.saveToData();
        file.saveToJson();
    } catch (const KRVException &) {
    }
}

} // namespace fuzzsupport
