/*
 * Walks the rows of an SQLite index and, on request, reads the byte range a row names from a
 * working copy of the geometry file. openGeoIndex() opens the database, makes the copy and
 * prepares the query; nextRecord() advances that query by one row per call, so a cursor serves a
 * single pass. close() undoes all of it and is also run by the destructor. findGeoFile() stands
 * apart and picks the geometry file of a model number from a folder.
 */
#include "GeoIndexCursor.h"

#include <KRVCommon.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

const char *const kGeoWorkingCopySuffix = "~qemt_~u$~0_sw~.f~l";

GeoIndexCursor::~GeoIndexCursor()
{
    close();
}

void GeoIndexCursor::close()
{
    // The statement goes before the database, since sqlite3_close() refuses to close while a
    // statement is open. Each member is reset after its release, so a second call does nothing.
    if (m_rows) {
        sqlite3_finalize(m_rows);
        m_rows = nullptr;
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_copyPath.isEmpty()) {
        QFile::remove(m_copyPath);
        m_copyPath.clear();
    }
}

int GeoIndexCursor::nextRecord(GeoRecord &r, QByteArray *buffer)
{
    if (!m_rows)
        return 2;
    if (m_fd < 0)
        return 1;
    const int rc = sqlite3_step(m_rows);
    if (rc == SQLITE_DONE)
        return 1;
    if (rc != SQLITE_ROW)
        return 2;
    // Clears what the previous row left, so a row without placement or texture gets the defaults.
    r = GeoRecord();
    r.id = sqlite3_column_int64(m_rows, 0);
    r.offset = sqlite3_column_int64(m_rows, 1);
    r.length = sqlite3_column_int64(m_rows, 2);
    // A placement of any other size than 16 doubles stays the identity.
    if (sqlite3_column_bytes(m_rows, 3) == int(sizeof r.placement)) {
        std::memcpy(r.placement, sqlite3_column_blob(m_rows, 3), sizeof r.placement);
        r.hasPlacement = true;
    }
    r.color = uint32_t(sqlite3_column_int64(m_rows, 4));
    // The size is in bytes and a UTF-16 unit takes two: 24 bytes are 12 units. It is asked for
    // after sqlite3_column_text16(), which may convert the text first.
    if (const void *text = sqlite3_column_text16(m_rows, 5))
        r.texture = QString::fromUtf16(static_cast<const char16_t *>(text), sqlite3_column_bytes16(m_rows, 5) / 2);
    r.hasBlob = sqlite3_column_count(m_rows) > 7 && sqlite3_column_type(m_rows, 7) == SQLITE_BLOB &&
                sqlite3_column_bytes(m_rows, 7) > 0;
    if (buffer) {
        // Written as a subtraction because offset + length could overflow. With a file of 100
        // bytes, offset 90 and length 20, 20 > 10 refuses the row.
        if (r.offset < 0 || r.length < 0 || r.offset > m_size || r.length > m_size - r.offset)
            return 2;
        buffer->resize(int(r.length));
        qint64 done = 0;
        // pread() may deliver less than asked, so it is repeated until the range is full; a result
        // of 0 or less before that is an error.
        while (done < r.length) {
            const ssize_t n = ::pread(m_fd, buffer->data() + done, size_t(r.length - done), off_t(r.offset + done));
            if (n <= 0)
                return 2;
            done += n;
        }
    }
    return 0;
}

std::unique_ptr<GeoIndexCursor> openGeoIndex(const QString &folder, const QString &geoFilePath)
{
    const QString dbPath = QDir(folder).filePath(QStringLiteral("geo.db"));
    if (!QFileInfo(dbPath).isFile())
        return nullptr;
    std::unique_ptr<GeoIndexCursor> c(new GeoIndexCursor);
    // SQLite usually hands out a handle even when opening fails; stored in the cursor, it is
    // closed by the destructor.
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &c->m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return nullptr;
    // A copy left by an interrupted run may belong to another geometry
    // file: it is always made afresh.
    if (!geoFilePath.isEmpty()) {
        c->m_copyPath = geoFilePath + QLatin1String(kGeoWorkingCopySuffix);
        // The path stays set after a failed copy; with the partial file removed, the open()
        // further down fails and m_fd stays -1.
        if (!copyFile(geoFilePath, c->m_copyPath, false))
            QFile::remove(c->m_copyPath);
    }
    sqlite3_stmt *count = nullptr;
    bool ok = sqlite3_prepare_v2(c->m_db, "SELECT COUNT(*) FROM [geo_data]", -1, &count, nullptr) == SQLITE_OK;
    if (ok && sqlite3_step(count) == SQLITE_ROW)
        c->m_count = sqlite3_column_int(count, 0);
    // Also reached when preparing failed; finalizing a null statement does nothing.
    sqlite3_finalize(count);
    // nextRecord() reads columns by position (0 to 5 and 7), so the column order of the table
    // matters, not the names.
    ok = ok && sqlite3_prepare_v2(c->m_db, "SELECT * FROM [geo_data]", -1, &c->m_rows, nullptr) == SQLITE_OK;
    if (!ok)
        return nullptr; // the destructor closes and deletes the copy
    if (!c->m_copyPath.isEmpty()) {
        c->m_fd = ::open(QFile::encodeName(c->m_copyPath).constData(), O_RDONLY | O_CLOEXEC);
        if (c->m_fd >= 0) {
            const off_t end = ::lseek(c->m_fd, 0, SEEK_END);
            c->m_size = end > 0 ? int64_t(end) : 0;
        }
    }
    return c;
}

void closeGeoIndex(std::unique_ptr<GeoIndexCursor> &cursor)
{
    cursor.reset();
}

QString findGeoFile(const QString &folder, qint64 modelNumber)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // A working copy's name contains ".geo" as well, because the suffix is appended to the
        // full name.
        if (!name.contains(QLatin1String(".geo")) || name.endsWith(QLatin1String(kGeoWorkingCopySuffix)))
            continue;
        const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
        // The leading decimal digits of the stem.
        int digits = 0;
        // isDigit() also accepts digits of other scripts; the comparison with 128 keeps ASCII
        // only.
        while (digits < stem.size() && stem.at(digits).isDigit() && stem.at(digits).unicode() < 128)
            ++digits;
        bool ok = false;
        const qint64 n = stem.left(digits).toLongLong(&ok);
        // "12_roof.geo" gives 12, while a stem without leading digits gives an empty text and ok
        // false. With several matches the first by name wins.
        if (ok && n == modelNumber)
            return dir.filePath(name);
    }
    return QString();
}
