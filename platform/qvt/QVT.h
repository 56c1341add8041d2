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
//
// What callers may rely on
//   Threads. A model and everything reached from it (databases, tables,
//     records, fields, views, record lists, schemas, compiled expressions,
//     event handlers) belong to one thread at a time: the engine takes no
//     lock for them, and handing a model to another thread needs the
//     caller's own synchronisation. Different models may be used on
//     different threads at once: what they share is locked or per thread
//     (record pools, page blocks, the cache of parsed filter texts, the
//     schema numbers).
//   The page thread. The engine starts no thread by itself. A program calls
//     qvtStartPageThread() (QVTEngine.h) once at start-up; from then on a
//     thread named "qvt pages", which blocks every signal, maps the large
//     blocks of growing tables ahead, and a child of fork starts its own.
//     Libraries and tests leave it off unless they test it; without it the
//     blocks are mapped when they are needed.
//   Views of records. QVTRecordRef, the cells and texts it gives, and the
//     records and texts of event views (QVTEventViews.h) and of
//     appendNewRecords (QVTNewRecords.h) hold no handle: they stay valid
//     while the record lives, that is while it is in its table or a
//     QVTRecord of it is kept, and a text view only until its cell is
//     written. A QVTRecordRef is also the record's key (==, hash()), never
//     to be compared with that of a record gone since. A QVTColumn
//     (QVTColumns.h) is a copy: it lives as long as it is held and keeps
//     the values of when it was read. QVTWeakTable and QVTWeakRecord
//     remember a table or record without keeping it.
//   layoutStamp. QVTTable::layoutStamp() grows by exactly one with each
//     operation that adds, removes or moves records of the table (appends
//     of one record or of a list, inserts, removals with their cascades,
//     clears, sorts, loads, the rollback of any of these), whether it
//     raises events or not, and never for value writes. A reader that saw
//     stamp s and sees s + 1 after one event knows that event's operation
//     was the only one; any other difference means: read the table again.
//   Slots of row indexes. The key index of a table and QVTRowIndex keep a
//     row's address in a 64-bit slot and, in the bits a user-space address
//     leaves unused (its top 17, and the low 3 or 4 of an 8- or 16-aligned
//     one), part of its key's hash, so that most probes read no row. A row
//     whose address does not fit (another alignment, an address above 47
//     bits) or a table too large for the bits turns the index to a wider
//     form: fewer tag bits, then the address alone, where every probe
//     reads its row's key. The results are the same in every form; only
//     the speed differs.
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
#include "QVTRowIndex.h"
#include "QVTTable.h"
#include "QVTTableSchema.h"
#include "QVTTables.h"
#include "QVTTypes.h"
#include "QVTView.h"
