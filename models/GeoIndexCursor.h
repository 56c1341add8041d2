#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One row of a QEMT package's geometry index.
struct GeoRecord
{
    int64_t id = 0;
    int64_t offset = 0;
    int64_t length = 0;
    bool hasPlacement = false; // a 128-byte placement blob
    double placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t color = 0; // 0xAARRGGBB
    QString texture;
    bool hasBlob = false; // column 7 holds bytes
};

// Reads the rows of "geo.db" (table geo_data) while the geometry file is
// read through a working copy, which exists only while the cursor is open.
class GeoIndexCursor
{
public:
    ~GeoIndexCursor();
    GeoIndexCursor(const GeoIndexCursor &) = delete;
    GeoIndexCursor &operator=(const GeoIndexCursor &) = delete;

    // 0 a row, 1 no more rows (or no working copy), 2 an error. With a
    // buffer, the row's geometry bytes are read from the working copy; a
    // range outside the file is an error.
    int nextRecord(GeoRecord &record, QByteArray *buffer = nullptr);
    int rowCount() const { return m_count; }
    // Read-only descriptor of the working copy, -1 when it could not be
    // opened.
    int handle() const { return m_fd; }
    int64_t geoFileSize() const { return m_size; }
    QString workingCopyPath() const { return m_copyPath; }
    // Ends the query, closes the database and the working copy and deletes
    // the copy.
    void close();

private:
    friend std::unique_ptr<GeoIndexCursor> openGeoIndex(const QString &, const QString &);
    GeoIndexCursor() = default;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_rows = nullptr;
    int m_count = 0;
    int m_fd = -1;
    int64_t m_size = 0;
    QString m_copyPath;
};

// The working copy's name: the geometry file's path followed by this.
extern const char *const kGeoWorkingCopySuffix;

// Opens folder/geo.db and makes the working copy of the geometry file
// (replacing a copy left behind by an earlier run); null when the index
// cannot be opened or queried. An empty or missing geometry file gives a
// cursor without a working copy.
std::unique_ptr<GeoIndexCursor> openGeoIndex(const QString &folder, const QString &geoFilePath);
void closeGeoIndex(std::unique_ptr<GeoIndexCursor> &cursor);
// The folder's "<model number>.geo" (the first entry containing ".geo" whose
// name up to its last "." reads as that number), or an empty text.
QString findGeoFile(const QString &folder, qint64 modelNumber);
