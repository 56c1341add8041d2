/*
 * Builds a model with an item table and a part table and adds records to them for the grid tests.
 * The constructor declares the fields in design mode and ends in normal mode; addItem and addPart
 * then append records through the stored tables. Records are returned so that tests can set the
 * fields the helpers leave alone, and names turns a view into a list that is easy to compare.
 */
#include "GridFixture.h"

#include <QvtFields.h>

namespace gridtest {

using testsupport::addField;

GridFixture::GridFixture()
{
    model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"));
    model.add(db);
    items = db.tables().New(qtkNormal);
    items.setName(QStringLiteral("item"));
    addField(items, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    addField(items, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("item"));
    addField(items, qfkData, QStringLiteral("name"), qdtString);
    addField(items, qfkData, QStringLiteral("qty"), qdtInteger);
    // Each entry pairs a stored number with the text shown for it, so a kind of 2 appears in the
    // grid as 混凝土.
    addField(items, qfkEnum, QStringLiteral("kind"), qdtInteger).setEnumNames(QStringLiteral("1 = 钢筋|2 = 混凝土"));
    addField(items, qfkData, QStringLiteral("day"), qdtDateTime);
    // addItem writes no day, done, price or color; a test that needs one sets it on the returned
    // record.
    addField(items, qfkData, QStringLiteral("done"), qdtBoolean);
    addField(items, qfkData, QStringLiteral("price"), qdtFloat);
    addField(items, qfkData, QStringLiteral("order_no"), qdtInteger);
    addField(items, qfkData, QStringLiteral("color"), qdtInteger);
    db.tables().add(items);
    parts = db.tables().New(qtkNormal);
    parts.setName(QStringLiteral("part"));
    addField(parts, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    addField(parts, qfkForeignKey, QStringLiteral("item_id"), qdtUInt64, QStringLiteral("item"));
    addField(parts, qfkData, QStringLiteral("name"), qdtString);
    addField(parts, qfkData, QStringLiteral("amount"), qdtFloat);
    db.tables().add(parts);
    model.setMode(qmNormal);
}

QVTRecord GridFixture::addItem(quint64 id, const QString &name, int qty, int order, quint64 parent, int kind)
{
    QVTRecord r = items.newRecord();
    r.setID64(id);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsInteger(QStringLiteral("qty"), qty);
    r.setAsInteger(QStringLiteral("order_no"), order);
    r.setAsInteger(QStringLiteral("kind"), kind);
    // A parent of 0 means a top-level item, whose parent_id stays unset.
    if (parent)
        r.setAsUInt64(QStringLiteral("parent_id"), parent);
    items.append(r);
    return r;
}

QVTRecord GridFixture::addPart(quint64 id, quint64 item, const QString &name, double amount)
{
    QVTRecord r = parts.newRecord();
    r.setID64(id);
    r.setAsUInt64(QStringLiteral("item_id"), item);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsFloat(QStringLiteral("amount"), amount);
    parts.append(r);
    return r;
}

QStringList GridFixture::names(const QVTView &view) const
{
    QStringList out;
    // Names are read by position in the view, so the list shows its order as well as its content.
    for (int i = 0; i < view.recordCount(); ++i)
        out << view.records(i).asString(QStringLiteral("name"));
    return out;
}

} // namespace gridtest
