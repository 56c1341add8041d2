#pragma once
// QVT, the table engine: all project data live in its models, kept whole in
// memory and saved to SQLite model files.
//
// Overview
//   QVTModel m = qvtEngine().createModel(true, EVLEngine());   // true: tracks unsaved changes
//   QVTModelPersistent(m).loadFromFile(path);                  // throws KRVException, model untouched on failure
//   QVTTable t = m.findTable("DB", "schedule");                // null handle (tests false) when missing
//   QVTRecord r = t.newRecord();                               // key assigned at once, defaults applied
//   r.setAsString("name", "A"); t.append(r);                   // after-insert event
//   QVTRecord f = t.findByID64(id);                            // hash lookup, first in table order
//   QVTRecordList l = t.createRecordList("(status = 1) and (name like '%x%')");
//   QVTView v = t.createView("type = 1"); v.sort("order_no");  // live: follows table changes
//   EVLData mx = t.evalExpr("Max(order_no[])");
//   m.batchRemoveRecord(l);                                    // after-delete per record
//   QVTModelPersistent(m).saveToFile(path);                    // temp file + rename
//   m.fetchCommand();                                          // hasCommand() false again
//
// Handles (QVTModel, QVTDatabase, QVTTable, QVTRecord, QVTField, QVTView,
// QVTRecordList, schemas) share their object; copies are cheap. Every
// failure throws KRVException (message(), code()); reads of missing data
// never throw and give 0, "" or false.
//
// Schema building (mode 0): m.setMode(0); db = m.New("DB"); m.add(db);
//   t = db.tables().New(0); t.setName("x"); fs = t.tableSchema().fieldSchemas();
//   fs.add(0).setFieldName("id"); auto f = fs.add(2); f.setFieldName("name");
//   f.setDataType(qdtString); db.tables().add(t); m.setMode(2);
//
// Filters and expressions: see QVTExpr grammar below. Values from users or
// peers go into filters only through QVTFilterText (QVTFilterText.h).
// A text evaluated on many records is compiled once with QVTExpression.
//
// Expression language
//   or / and / not; = == <> != < <= > >=; like (case-insensitive, % any run,
//   _ one character, \ escapes); is [not] null; x in [a, b]; + - * /;
//   'text' or "text" ('' or "" inside = one quote, \n line break);
//   true false null NullString; field names, ~link.field paths (~a.~b.c),
//   column queries table.field[condition] with ?field for the outer record,
//   field[] for the whole column, .EXIST; functions IIF, IsNull, DataIsNull,
//   AsString, String, IntToStr, FloatToStr, FormatFloat, CastFloat, FRound,
//   FormatDatetime, Trunc, DaysBetween, Max, Min, Sum, Count, Avg,
//   GetRecordLevel, getRecord. Keywords and functions ignore case.
//
// Decisions
//   - Data type 13 is a signed 64-bit integer, 15 unsigned (record ids).
//   - A null value compares as its type's empty value (0, "", false);
//     is null / IsNull test the null state.
//   - Key values may repeat; findByID64 gives the first in table order.
//   - Removing a record also removes the rows linked to it through a link
//     flagged Aggregate (after-delete for each); other links are left.
//   - clear() raises no per-record events, only a reset to views.
//   - Events fire only in mode 2, for records that are in a table; not
//     while loading or rolling back. Writing the stored value again raises
//     nothing. Handlers nested deeper than 64 levels throw KRVException.
//   - Date-time values are day numbers since 1899-12-30; asString gives
//     "yyyy-MM-dd" (or "yyyy-MM-ddTHH:mm:ss"); text literals compared with
//     a date field are read as dates.
//   - Integer fields read from text: decimal, 0 when unreadable, null when
//     empty. Floats print in the shortest form that reads back exactly.
#include "EVLData.h"
#include "EVLEngine.h"
#include "KRVException.h"
#include "QVTDatabase.h"
#include "QVTDates.h"
#include "QVTEngine.h"
#include "QVTEventList.h"
#include "QVTExpression.h"
#include "QVTField.h"
#include "QVTFieldEventHandlers.h"
#include "QVTFieldSchema.h"
#include "QVTFieldSchemas.h"
#include "QVTFilterText.h"
#include "QVTIdProvider.h"
#include "QVTModel.h"
#include "QVTModelPersistent.h"
#include "QVTRecord.h"
#include "QVTRecordEventHandlers.h"
#include "QVTRecordList.h"
#include "QVTTable.h"
#include "QVTTableSchema.h"
#include "QVTTables.h"
#include "QVTTypes.h"
#include "QVTView.h"
