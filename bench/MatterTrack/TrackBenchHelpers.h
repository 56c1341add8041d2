#pragma once
// Small helpers of the item-tracking benchmarks: project tables, records
// appended from field values, and SQLite statements that report errors.
#include <MirelProject.h>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVariant>
#include <sqlite3.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace trackbench {

inline QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

inline QVTRecord add(const char *name, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVTTable t = table(name);
    QVTRecord r = t.newRecord();
    for (const auto &v : values)
        r.setAsVariant(QLatin1String(v.first), v.second);
    t.append(r);
    return r;
}

inline void exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::printf("sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

} // namespace trackbench
