/*
 * Builds a project with a small procedure tree and turns plain row descriptions into a table that
 * filter texts can be run on. SetUp stores the ids of both procedures and the expand column, and
 * those ids become part of the column names in queryTable, so a test must take names from col or
 * from the ids, not write them out. The usual path is a list of Row, then queryTable, then
 * selectedCodes with a filter.
 */
#pragma once
// A tracking item with two procedures (one inside a stage) and an expand
// column, and a query table with the column names the condition filter
// relies on, to run filter texts on.
#include "ProjectFixture.h"

#include <MirelProject.h>
#include <QvtFields.h>
#include <TrackingData.h>

#include <QVTRecordList.h>

// One row of the query table.
struct Row
{
    QString code, name;
    QString p1Plan, p2Plan; // yyyy-MM-dd or empty
    QString p1Tracker, p2Tracker;
    QString remark;
    // Left invalid, the amount field of the row is not set at all, which differs from setting it
    // to 0.
    QVariant number;
};

class MatterFilterFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the project must be open before crafts can be added
        // to it.
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("filter"));
        item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem"));
        p1 = data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item.id64(), 1).id64();
        const quint64 stage = data.addCraft(QStringLiteral("施工"), QStringLiteral("Stage"), item.id64(), 2).id64();
        p2 = data.addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), stage, 1).id64();
        // a procedure's own children are not walked
        data.addCraft(QStringLiteral("子项"), QStringLiteral("Procedure"), p2, 1);
        remark = data.addExpandColumn(item.id64(), QStringLiteral("备注"), 1).id64();
    }

    QString col(quint64 procedure, const char *field) const
    {
        // The procedure id and field name are joined, so for id 7 and "tracker" the result is
        // "_7_tracker".
        return QStringLiteral("_%1_%2").arg(procedure).arg(QLatin1String(field));
    }

    // The query grid's table for these rows, with the column names the
    // filter relies on.
    QVTTable queryTable(const QList<Row> &rows)
    {
        // The lambda below captures these copies by value, as members cannot be named in a capture
        // list directly.
        const quint64 a = p1, b = p2, c = remark;
        QVTTable t = testsupport::addTable(MirelProject::instance()->mainModel(), QStringLiteral("detail_rows"), [a, b, c](QVTTable x) {
            testsupport::addField(x, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            for (const char *f : {"code", "name", "floor", "segment"})
                testsupport::addField(x, qfkData, QLatin1String(f), qdtString);
            // Both procedures get the same three columns, told apart by id alone. The
            // real_end_date columns are created but no row fills them.
            for (quint64 p : {a, b}) {
                testsupport::addField(x, qfkData, QStringLiteral("_%1_plan_end_date").arg(p), qdtDateTime);
                testsupport::addField(x, qfkData, QStringLiteral("_%1_real_end_date").arg(p), qdtDateTime);
                testsupport::addField(x, qfkData, QStringLiteral("_%1_tracker").arg(p), qdtString);
            }
            testsupport::addField(x, qfkData, QStringLiteral("_%1").arg(c), qdtString);
            testsupport::addField(x, qfkData, QStringLiteral("amount"), qdtFloat);
        });
        quint64 id = 1;
        for (const Row &r : rows) {
            QVTRecord rec = t.newRecord();
            rec.setID64(id++);
            rec.setAsVariant(QStringLiteral("code"), r.code);
            rec.setAsVariant(QStringLiteral("name"), r.name);
            // An empty plan string leaves the date unset. Otherwise p1 is stored at 08:00 and p2
            // at 17:30, so the same day in both columns gives two different date-times.
            if (!r.p1Plan.isEmpty())
                rec.setAsVariant(col(p1, "plan_end_date"), QDateTime(QDate::fromString(r.p1Plan, Qt::ISODate), QTime(8, 0)));
            if (!r.p2Plan.isEmpty())
                rec.setAsVariant(col(p2, "plan_end_date"), QDateTime(QDate::fromString(r.p2Plan, Qt::ISODate), QTime(17, 30)));
            rec.setAsVariant(col(p1, "tracker"), r.p1Tracker);
            rec.setAsVariant(col(p2, "tracker"), r.p2Tracker);
            rec.setAsVariant(QStringLiteral("_%1").arg(remark), r.remark);
            if (r.number.isValid())
                rec.setAsVariant(QStringLiteral("amount"), r.number);
            t.append(rec);
        }
        return t;
    }

    static QStringList selectedCodes(const QVTTable &t, const QString &filter)
    {
        QStringList out;
        const QVTRecordList list = t.createRecordList(filter);
        for (int i = 0; i < list.count(); ++i)
            out.append(list.records(i).asString(QStringLiteral("code")));
        // Sorting frees the caller from the record order, so expected codes must be listed in
        // ascending order.
        out.sort();
        return out;
    }

    testsupport::TrackingData data;
    QVTRecord item;
    quint64 p1 = 0, p2 = 0, remark = 0;
};
