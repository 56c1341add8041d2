// Registration functions of the field and record event adapters.
#include "QVTFieldEventHandlers.h"
#include "QVTRecordEventHandlers.h"
#include "QVTTableSchema.h"

namespace {

// Shared by both kinds of field event; list picks the event list of the field. What list returns
// is a copy, but copies of a QVTEventList share one vector, so the attachment reaches the field
// itself.
template <class ListOf, class Handle>
void attachTo(QVTFieldSchema field, Handle event, bool attachFlag, bool skip, ListOf list)
{
    // A null field is passed over silently, so callers can hand on the result of a lookup without
    // testing it.
    if (field.isNull())
        return;
    // Without skip, a handler that is already in the list is added again and then runs twice per
    // event.
    if (skip && list(field).exists(event))
        return;
    list(field).attach(event, QString(), attachFlag);
}

template <class ListOf, class Handle>
void detachFrom(QVTFieldSchema field, Handle event, bool check, ListOf list)
{
    if (field.isNull())
        return;
    // The check doesn't change the outcome, since detach itself leaves the list alone when the
    // handler isn't in it.
    if (check && !list(field).exists(event))
        return;
    list(field).detach(event);
}

// Calls fn for the field with the given name, or for each field of the table when the name is "*".
template <class PerField>
void forFields(const QVTTable &table, const QString &fieldName, PerField fn)
{
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    if (fieldName == QLatin1String("*")) {
        for (int i = 0; i < fields.count(); ++i)
            fn(fields.items(i));
    } else {
        // fn gets the lookup's result untested; attachTo and detachFrom are what ignore a null
        // field.
        fn(fields.find(fieldName));
    }
}

// The selectors handed to attachTo and detachFrom. Each asks the field for its list at the time of
// the call, so no list is held between calls.
auto afterList = [](const QVTFieldSchema &f) { return f.events().afterUpdateEventList(); };
auto beforeList = [](const QVTFieldSchema &f) { return f.events().beforeUpdateEventList(); };

} // namespace

void attachAfterUpdateFieldEventToField(QVTFieldSchema field, QVTAfterUpdateFieldEvent event, bool attachFlag, bool skip)
{
    attachTo(field, event, attachFlag, skip, afterList);
}

void detachAfterUpdateFieldEventFromField(QVTFieldSchema field, QVTAfterUpdateFieldEvent event, bool check)
{
    detachFrom(field, event, check, afterList);
}

// The same handler goes to each field chosen, and skip is decided per field: with "*", fields that
// already have the handler are passed over while the others still get it.
void attachAfterUpdateFieldEvent(QVTTable table, QString fieldName, QVTAfterUpdateFieldEvent event, bool attachFlag, bool skip)
{
    forFields(table, fieldName, [&](QVTFieldSchema f) { attachAfterUpdateFieldEventToField(f, event, attachFlag, skip); });
}

void detachAfterUpdateFieldEvent(QVTTable table, QString fieldName, QVTAfterUpdateFieldEvent event, bool check)
{
    forFields(table, fieldName, [&](QVTFieldSchema f) { detachAfterUpdateFieldEventFromField(f, event, check); });
}

void attachBeforeUpdateFieldEventToField(QVTFieldSchema field, QVTBeforeUpdateFieldEvent event, bool attachFlag, bool skip)
{
    attachTo(field, event, attachFlag, skip, beforeList);
}

void detachBeforeUpdateFieldEventFromField(QVTFieldSchema field, QVTBeforeUpdateFieldEvent event, bool check)
{
    detachFrom(field, event, check, beforeList);
}

void attachBeforeUpdateFieldEvent(QVTTable table, QString fieldName, QVTBeforeUpdateFieldEvent event, bool attachFlag, bool skip)
{
    forFields(table, fieldName, [&](QVTFieldSchema f) { attachBeforeUpdateFieldEventToField(f, event, attachFlag, skip); });
}

void detachBeforeUpdateFieldEvent(QVTTable table, QString fieldName, QVTBeforeUpdateFieldEvent event, bool check)
{
    forFields(table, fieldName, [&](QVTFieldSchema f) { detachBeforeUpdateFieldEventFromField(f, event, check); });
}

// The list belongs to the table's schema, not to a field. Here check means what skip means for
// fields: a handler already present isn't added twice.
void attachAfterInsertRecordEvent(QVTTable table, QVTAfterInsertRecordEvent event, bool attachFlag, bool check)
{
    auto list = table.tableSchema().afterInsertRecordEventList();
    if (check && list.exists(event))
        return;
    list.attach(event, QString(), attachFlag);
}

void attachAfterDeleteRecordEvent(QVTTable table, QVTAfterDeleteRecordEvent event, bool attachFlag, bool check)
{
    auto list = table.tableSchema().afterDeleteRecordEventList();
    if (check && list.exists(event))
        return;
    list.attach(event, QString(), attachFlag);
}

// A handler attached twice needs two calls, because detach removes one entry at a time.
void detachAfterInsertRecordEvent(QVTTable table, QVTAfterInsertRecordEvent event, bool)
{
    table.tableSchema().afterInsertRecordEventList().detach(event);
}

void detachAfterDeleteRecordEvent(QVTTable table, QVTAfterDeleteRecordEvent event, bool)
{
    table.tableSchema().afterDeleteRecordEventList().detach(event);
}
