// Feeds arbitrary text to the expression parser as a filter, as a record
// expression and as an SQL statement. Only KRVException may come out.
#include "QVT.h"

#include "FuzzSupport.h"

#include <QCoreApplication>
#include <cstdint>

namespace {

// Built on the first input and kept for the later ones, so whatever a statement changes in the
// records is still there for the next input.
struct Model {
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    QVTTable t;

    Model()
    {
        // The fields and the table are defined in design mode; the switch to normal mode comes
        // before the first record is made.
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"));
        model.add(db);
        t = db.tables().New(0);
        t.setName(QStringLiteral("schedule"));
        QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
        const struct {
            int kind;
            const char *name;
            int type;
        } fields[] = {{0, "id", qdtUInt64}, {1, "parent_id", qdtUInt64}, {2, "name", qdtString}, {2, "order_no", qdtInteger},
                      {2, "start_date_plan", qdtDateTime}, {2, "cost", qdtFloat}, {2, "enabled", qdtBoolean}, {2, "data", qdtBlob},
                      {3, "type", qdtInteger}, {5, "calc", qdtInteger}};
        for (const auto &f : fields) {
            QVTFieldSchema s = fs.add(f.kind);
            s.setFieldName(QLatin1String(f.name));
            s.setDataType(f.type);
        }
        // The master table is the table itself, so the records form a tree.
        fs.find(QStringLiteral("parent_id")).foreignKeySchema().setMasterTableName(QStringLiteral("schedule"));
        // The expression names its own field, so evaluating it runs into a reference to itself.
        fs.find(QStringLiteral("calc")).setDefaultExpr(QStringLiteral("order_no * 2 + calc"));
        db.tables().add(t);
        model.setMode(qmNormal);
        for (int i = 1; i <= 4; ++i) {
            QVTRecord r = t.newRecord();
            r.setAsInteger(QStringLiteral("order_no"), i);
            // The names n1' to n4' end in a quote, so text values hold a character that also
            // delimits strings in SQL.
            r.setAsString(QStringLiteral("name"), QStringLiteral("n%1'").arg(i));
            r.setAsString(QStringLiteral("start_date_plan"), QStringLiteral("2024-01-0%1").arg(i));
            // The first record gets no parent; records 2, 3 and 4 get the parent ids 1, 2 and 3, a
            // chain rather than a flat list.
            if (i > 1)
                r.setAsUInt64(QStringLiteral("parent_id"), quint64(i - 1));
            t.append(r);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    static Model m;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // Each use has a try block of its own, so text refused as a filter still reaches the other
    // three.
    try {
        m.t.createRecordList(text);
    } catch (const KRVException &) {
    }
    try {
        // Indices start at zero, so this is the third record, whose order_no is 3 when built.
        m.t.records(2).evalExpr(text).asString();
    } catch (const KRVException &) {
    }
    try {
        m.t.evalExpr(text);
    } catch (const KRVException &) {
    }
    try {
        m.model.executeSQL(text, false);
    } catch (const KRVException &) {
    }
    return 0;
}
