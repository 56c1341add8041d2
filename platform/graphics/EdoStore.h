#pragma once
// The elements of an element store: the "edo", "segment_edo" and
// "sliced_edo" tables of a node-model package's "property/velotrand.db"
// (see README.md).
class EdoManager;
namespace XSQLite {
class XSqlDatabase;
}

// Files every "edo" row as an element of its floor, type and specialty
// (columns the store lacks read as 0) and puts children under their
// parents. A "segment_edo" row without a slice gives the element its flow
// segment; one with a slice files the slice as an element of its own on
// the element's floor, with the element's type and specialty, its segment
// and its share ("edo_volume_percent", 1 when the store has none), listed
// by the element. Elements the manager holds already are kept as they
// are. Gives the number of elements filed, -1 when the database is not
// open or cannot be read (what was filed before the failure stays).
int loadEdoStore(XSQLite::XSqlDatabase *db, EdoManager *manager);
