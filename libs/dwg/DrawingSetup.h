#pragma once
#include "CadrelExport.h"

#include <OdDbDatabase.h>

namespace Cadrel {

// Named records a drawing's entities refer to, made on first use.

// Text style of that name; a new one has size 100, no obliquing, the
// typeface "仿宋" and is horizontal.
CADREL_EXPORT OdDbObjectId GetOrCreateTextStyle(OdDbDatabase *db, const OdString &name);
// Dimension style of that name; a new one gets the writer's dimension
// variables, an existing one keeps its own.
CADREL_EXPORT OdDbObjectId GetOrCreateDimStyle(OdDbDatabase *db, const OdString &name);
// Linetype of that name from "<program>/Fonts/acad.lin", loaded into every
// database that lacks it; the null id when neither the table nor the file
// has it.
CADREL_EXPORT OdDbObjectId LoadLinetype(OdDbDatabase *db, const OdString &name);
// Linetype of that name; a continuous one is added when nothing else has it.
CADREL_EXPORT OdDbObjectId GetOrCreateLinetype(OdDbDatabase *db, const OdString &name);
// Path of the shipped linetype file.
CADREL_EXPORT OdString LinetypeFilePath();

} // namespace Cadrel
