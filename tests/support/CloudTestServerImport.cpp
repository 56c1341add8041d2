// The product service's CSV import: an archive of CSV files is kept,
// unpacked with unzip and every file loaded into the store; the status
// route follows a script.
#include "CloudTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace testsupport {

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

// The code travels only inside the JSON body: no HTTP status is handed to json(), so a 401
// envelope goes out with that helper's default status.
Reply envelope(int code, const QJsonValue &data, const QString &message = QString())
{
    QJsonObject root{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("data"), data}};
    return LoopbackHttpServer::json(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// One CSV line (without its line end): cells split at commas outside
// double quotes; doubled quotes stand for one.
QStringList splitCsvLine(const QString &line)
{
    // Walks the line once with a quote flag. The line a,"b,""c""",d gives three cells: a, then
    // b,"c" with its inner comma and quotes kept, then d.
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            // The pair is tested before the toggle, and the extra step of i swallows its second
            // quote; otherwise that quote would flip the quoted state and the next comma would be
            // read wrongly.
            if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    // No comma follows the last cell, so it is added here. An empty line thus gives one empty
    // cell, and "a," gives two.
    cells << cell;
    return cells;
}

} // namespace

void CloudTestServer::addImportRoutes()
{
    // {p} is the organisation's id here, not a project's; importArchive compares it with m_org.
    m_http.route("POST", QStringLiteral("/mirel/departments/{p}/commonApi/file/import"),
                 [this](const Request &r) { return importArchive(r); });
    m_http.route("GET", QStringLiteral("/mirel/departments/{p}/commonApi/csv/file/import/status"),
                 [this](const Request &r) { return importStatus(r); });
}

void CloudTestServer::setImportStatus(int runningPolls, int failCode, const QString &failMessage)
{
    // Replaces the whole script: leaving out the failure arguments clears a failure set earlier.
    // importStatus counts m_importRunning down, so the script must be set again for another run of
    // polls.
    m_importRunning = runningPolls;
    m_importFailCode = failCode;
    m_importFailMessage = failMessage;
}

Reply CloudTestServer::importArchive(const Request &request)
{
    if (request.header("Authorization") != m_token.toUtf8())
        return envelope(401, QJsonValue(), QStringLiteral("unauthorized"));
    if (request.header("Content-Type") != "application/octet-stream")
        return envelope(400, false, QStringLiteral("not an archive"));
    // A {p} that is not a number converts to 0 and so is refused like any other organisation.
    if (request.params.value(QStringLiteral("p")).toULongLong() != m_org)
        return envelope(403, false, QStringLiteral("foreign organisation"));
    // One fixed path beside the store, so each accepted archive overwrites the one before.
    m_archivePath = m_path + QStringLiteral(".import.zip");
    QFile archive(m_archivePath);
    if (!archive.open(QIODevice::WriteOnly) || archive.write(request.body) != request.body.size())
        return envelope(500, false, QStringLiteral("cannot keep the archive"));
    // Closing flushes the buffered bytes to disk; unzip is a separate process and could otherwise
    // read a truncated archive.
    archive.close();
    QTemporaryDir folder;
    QProcess unzip;
    // -o overwrites without asking; a prompt would wait for input until the timeout. -qq keeps
    // unzip quiet.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-qq"), QStringLiteral("-o"), m_archivePath,
                                          QStringLiteral("-d"), folder.path()});
    // Waits up to 60 seconds. A missing unzip program also ends here, as waitForFinished then
    // returns false.
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return envelope(1, false, QStringLiteral("the archive does not unpack"));
    // Cleared only after the archive has unpacked, so a refused or broken archive leaves the rows
    // of the previous import readable. A file refused further down leaves the rows loaded before
    // it.
    exec(QStringLiteral("DELETE FROM csv_imports"));
    const QFileInfoList files = QDir(folder.path()).entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile csv(info.filePath());
        if (!csv.open(QIODevice::ReadOnly))
            return envelope(1, false, QStringLiteral("unreadable file ") + info.fileName());
        const QString text = QString::fromUtf8(csv.readAll());
        // Each file must end with CRLF, which also refuses an empty file.
        if (!text.endsWith(QLatin1String("\r\n")))
            return envelope(1, false, QStringLiteral("no line end at the end of ") + info.fileName());
        // The final CRLF is cut before splitting, or each file would gain an empty last line:
        // "h\r\na\r\n" gives the two lines h and a.
        const QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
        for (int i = 0; i < lines.size(); ++i)
            exec(QStringLiteral("INSERT INTO csv_imports (file, line, cells) VALUES (?, ?, ?)"),
                 {info.fileName(), i,
                  QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(splitCsvLine(lines.at(i))))
                                        .toJson(QJsonDocument::Compact))});
    }
    return envelope(0, true);
}

Reply CloudTestServer::importStatus(const Request &request)
{
    if (request.header("Authorization") != m_token.toUtf8())
        return envelope(401, QJsonValue(), QStringLiteral("unauthorized"));
    // With setImportStatus(2, 5, "bad") the first two polls answer code 0 with data false, and
    // each later one code 5 with "bad". Without a failure code, data turns true instead.
    if (m_importRunning > 0) {
        --m_importRunning;
        return envelope(0, false);
    }
    if (m_importFailCode != 0)
        return envelope(m_importFailCode, false, m_importFailMessage);
    return envelope(0, true);
}

QList<QStringList> CloudTestServer::importedCsv(const QString &fileName) const
{
    QList<QStringList> rows;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // The line numbers written by importArchive start at 0 for each file, so this order puts the
    // header first. An unknown file name gives an empty list.
    query.prepare(QStringLiteral("SELECT cells FROM csv_imports WHERE file = ? ORDER BY line"));
    query.addBindValue(fileName);
    query.exec();
    while (query.next()) {
        QStringList cells;
        // The cells were stored as a JSON array of strings, so commas and quotes inside a cell
        // come back unchanged.
        for (const QJsonValue &v : QJsonDocument::fromJson(query.value(0).toString().toUtf8()).array())
            cells << v.toString();
        rows << cells;
    }
    return rows;
}

QStringList CloudTestServer::importedFiles() const
{
    QStringList files;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.exec(QStringLiteral("SELECT DISTINCT file FROM csv_imports ORDER BY file"));
    while (query.next())
        files << query.value(0).toString();
    return files;
}

} // namespace testsupport
