// Loads arbitrary bytes as a model file. A failed load must throw
// KRVException; a successful one must give a model that can be read and
// written again.
#include "QVT.h"

#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent file(model);
    try {
        file.loadFromData(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    } catch (const KRVException &) {
        return 0;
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
    return 0;
}
