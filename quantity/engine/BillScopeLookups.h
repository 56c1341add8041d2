#pragma once
// Lookups into the bill-scope tables of the consultation model shared by
// the element amounts, resources and curves.
#include <Edo.h>
#include <QVTRecordList.h>

#include <QString>

// "ht_bqitem_id": the link of bill_scope_relate to the bill item.
QString billItemKeyFieldName();

// The element's bill_scope_edo rows, except those with manual_flag 3.
QVTRecordList elementBillScopeRows(EDOID edoId);

// The bill_scope_relate rows of every scope of the element's rows, in row
// order; a scope reached twice gives its relations twice.
QVTRecordList elementBillRelations(EDOID edoId);
QVTRecordList billRelationsOfElement(EDOID edoId);
