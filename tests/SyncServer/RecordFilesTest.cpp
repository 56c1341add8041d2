// Files that synced records name: key-frame pictures, record attachments and
// record files, fetched from and sent to the document store. The names and
// addresses come with the rows, so every case has a hostile twin.
#include "LoopbackHttpServer.h"
#include "NetworkDataServer.h"
#include "ProjectFixture.h"
#include "QvtFields.h"
#include "SyncErrorLog.h"

#include <Global.h>
#include <MirelProject.h>
#include <QVT.h>
#include <QVTRecordList.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using testsupport::addField;

// The tables of the project that hold file references, made by hand: the
// program's template does not carry them.
struct RecordTables {
    // Declared ahead of the table handles, so that on destruction, which runs in reverse order,
    // the handles go before the model they belong to.
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    QVTTable features, reports, max3d, drawings, files;

    RecordTables()
    {
        // The tables are added while the model is in design mode; it goes back to normal mode
        // before a test makes rows in them.
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"));
        model.add(db);
        // The key "id" goes in first as an unsigned 64-bit field, then the given data fields in
        // their order.
        auto table = [&](const QString &name, const QList<QPair<QString, int>> &fields) {
            QVTTable t = db.tables().New(0);
            t.setName(name);
            addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            for (const auto &field : fields)
                addField(t, qfkData, field.first, field.second);
            db.tables().add(t);
            return t;
        };
        features = table(QStringLiteral("feature_animation"),
                         {{QStringLiteral("feature_type"), qdtInteger}, {QStringLiteral("key_frame"), qdtString}});
        reports = table(QStringLiteral("craft_report"), {{QStringLiteral("file_id"), qdtString}});
        // Two numbers name one file here: unique_id gives the folder and name inside the project,
        // while id gives the name in the store. The tests give them different values so that a
        // mix-up shows.
        max3d = table(QStringLiteral("max3d_file"),
                      {{QStringLiteral("unique_id"), qdtUInt64}, {QStringLiteral("file_id"), qdtString}});
        // A fetched drawing is filed under its id. Sending one reads local_file_path for the bytes
        // and file_name for the name in the store.
        drawings = table(QStringLiteral("matter_track_dwg"),
                         {{QStringLiteral("file_id"), qdtString},
                          {QStringLiteral("file_name"), qdtString},
                          {QStringLiteral("local_file_path"), qdtString}});
        // Here url is the address to fetch from, file_id the local base name, and file_name lends
        // only its extension.
        files = table(QStringLiteral("record_file"),
                      {{QStringLiteral("url"), qdtString},
                       {QStringLiteral("file_id"), qdtString},
                       {QStringLiteral("file_name"), qdtString}});
        model.setMode(qmNormal);
    }

    // Fills the record by field name and then appends it. Fields left out stay unset, which the
    // upload tests use: a file_id that was not given must read as empty until the client writes
    // one. The returned record is also how those tests see what the client wrote back.
    static QVTRecord row(QVTTable t, const QVariantMap &values)
    {
        QVTRecord r = t.newRecord();
        for (auto it = values.begin(); it != values.end(); ++it)
            r.setAsVariant(it.key(), it.value());
        t.append(r);
        return r;
    }
};

QVTRecordList listOf(const QList<QVTRecord> &records)
{
    QVTRecordList list = QVTRecordList::create();
    for (const QVTRecord &r : records)
        list.add(r);
    return list;
}

// Gives the text of a key_frame field, such as {"keyFrame":{"picName":"a.png","fileId":"P1"}}.
// With an empty fileId the key is left out altogether, which stands for a picture that has not
// been stored yet.
QString keyFrame(const QString &picName, const QString &fileId = QString())
{
    QJsonObject frame{{QStringLiteral("picName"), picName}};
    if (!fileId.isEmpty())
        frame.insert(QStringLiteral("fileId"), fileId);
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("keyFrame"), frame}}).toJson());
}

// Runs a real client against a loopback server. The record tables live in a model of their own,
// while the files are read and written under the folder of the open project.
class RecordFilesTest : public ProjectFixture
{
protected:
    // The project is opened first because projectFile() needs its folder. The client already
    // exists by then, as a member of the fixture, so the service bases set here must reach it
    // after construction.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer TOKENSECRET");
        NetworkDataServer::setServiceBases(url("/mirel/"), url("/collab/"));
        SyncErrorLog::instance()->open(m_dir.file(QStringLiteral("sync.txt")), true);
        // The client learns the store's address from this reply. The address is joined in from the
        // running server, so requests for files come back to the same server under /doc.
        server.setJson("/mirel//permission/lumora/url",
                       QByteArray(R"({"code":0,"data":{"lumoraApiUrl":"x","lumoraMUrl":"y","wendraUrl":")")
                           + url("/doc").toUtf8() + "\"}}");
    }
    // The service bases are static and would outlast this test, so they are emptied for the next
    // one. The log is closed before the base class tears down, since its file lies in the
    // temporary folder.
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        NetworkDataServer::setServiceBases(QString(), QString());
        ProjectFixture::TearDown();
    }
    // The leading slash is dropped because the base address already ends in one.
    QString url(const QString &path) const { return server.baseUrl() + path.mid(1); }
    QString projectFile(const QString &relative) const
    {
        return Singleton<Global>::instance()->projectAppDir + relative;
    }
    // Returns the path only if every byte was accepted, otherwise an empty string. The file is
    // closed when f goes out of scope, so the content is on disk by the time a caller uses the
    // path.
    QString write(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? path : QString();
    }
    // A missing file and an empty one both give an empty array, so the tests compare against
    // content that is not empty.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The store's address of a file id (this project names no workspace).
    static QString docFile(const QString &fileId)
    {
        return QStringLiteral("/doc/v3/doc//file/data?fileId=") + fileId;
    }
    // Lists what was sent, in order of arrival. A target ending in
    // "?filePath=Attachment/a.png&x=1" yields "Attachment/a.png"; downloads ask with fileId= and
    // are passed over.
    QStringList uploadedPaths() const
    {
        QStringList paths;
        for (const auto &request : server.requests()) {
            if (request.target.startsWith(QStringLiteral("/doc/v3/doc//file/data?filePath=")))
                paths << request.target.section(QStringLiteral("filePath="), 1).section(QLatin1Char('&'), 0, 0);
        }
        return paths;
    }

    // The server is declared before the client, so it is still there while the client is
    // destroyed.
    testsupport::LoopbackHttpServer server;
    NetworkDataServer client;
    RecordTables tables;
};

TEST_F(RecordFilesTest, KeyFramePicturesComeIntoTheTablesFolderUnderTheirPlainNames)
{
    server.setReply(docFile(QStringLiteral("P1")), 200, "PICTURE-1");
    // P2 gets a working reply although no row may fetch it. The zero count below then means the
    // client did not ask, not that the store had nothing to give.
    server.setReply(docFile(QStringLiteral("P2")), 200, "PICTURE-2");
    const QVTRecordList records = listOf({
        RecordTables::row(tables.features, {{"id", 1}, {"feature_type", 2}, {"key_frame", keyFrame("a.png", "P1")}}),
        // not a picture feature, or no stored file: nothing fetched
        RecordTables::row(tables.features, {{"id", 2}, {"feature_type", 1}, {"key_frame", keyFrame("b.png", "P2")}}),
        RecordTables::row(tables.features, {{"id", 3}, {"feature_type", 2}, {"key_frame", keyFrame("c.png")}}),
        // names that would leave the folder
        RecordTables::row(tables.features, {{"id", 4}, {"feature_type", 2}, {"key_frame", keyFrame("../../x.png", "P2")}}),
        RecordTables::row(tables.features, {{"id", 5}, {"feature_type", 2}, {"key_frame", keyFrame("/tmp/y.png", "P2")}}),
    });
    client.downloadKeyFramePictures(records);
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("feature_animation/a.png"))), "PICTURE-1");
    EXPECT_EQ(server.count(docFile(QStringLiteral("P1"))), 1);
    // Rows 2, 4 and 5 all name P2, so this one count covers the wrong feature type and both
    // refused names.
    EXPECT_EQ(server.count(docFile(QStringLiteral("P2"))), 0);
    EXPECT_FALSE(QFileInfo::exists(projectFile(QStringLiteral("feature_animation/b.png"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.file(QStringLiteral("x.png"))));
    // Stops the test on null, as the next line reads the message. That message must still name row
    // 4's picture although row 5 is refused after it.
    ASSERT_NE(client.lastError(), nullptr);
    EXPECT_TRUE(client.lastError()->message().contains(QStringLiteral("../../x.png")));
}

TEST_F(RecordFilesTest, RecordAttachmentsLandInTheirRecordsFolders)
{
    server.setReply(docFile(QStringLiteral("R1")), 200, "REPORT");
    server.setReply(docFile(QStringLiteral("M1")), 200, "MAX3D");
    server.setReply(docFile(QStringLiteral("D1")), 200, "DRAWING");
    // The unique_id does not fit in 32 bits: cut down to them, 9000000000 would become 410065408
    // and the file would land in another folder.
    client.downloadRecordAttachments(listOf({
        RecordTables::row(tables.reports, {{"id", 41}, {"file_id", "R1"}}),
        RecordTables::row(tables.max3d, {{"id", 42}, {"unique_id", QVariant::fromValue<quint64>(9000000000ull)}, {"file_id", "M1"}}),
        RecordTables::row(tables.drawings, {{"id", 43}, {"file_id", "D1"}}),
    }));
    // The message is put together only when the check fails, so a null error is not dereferenced
    // here.
    ASSERT_EQ(client.lastError(), nullptr) << client.lastError()->message().toStdString();
    // Folder and file share one number, and the extension depends on the table: .jkq for reports,
    // .7z for the other two.
    const struct {
        const char *path;
        QByteArray bytes;
    } expected[] = {
        {"craft_report/41/41.jkq", "REPORT"},
        {"max3d_file/9000000000/9000000000.7z", "MAX3D"},
        {"matter_track_dwg/43/43.7z", "DRAWING"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(fileBytes(projectFile(QLatin1String(e.path))), e.bytes) << e.path;
}

TEST_F(RecordFilesTest, RecordFilesAreFetchedOnlyFromWebAddressesToPlainNames)
{
    server.setReply(QStringLiteral("/store/f1"), 200, "FILE-1");
    server.setReply(QStringLiteral("/store/f2"), 200, "FILE-2");
    // Already here: not fetched again.
    write(projectFile(QStringLiteral("record_file/F3.pdf")), "KEPT");
    // The local name is file_id plus the extension of file_name: F1 with "plan.dwg" gives F1.dwg,
    // and F2 with "notes" stays F2. Row 3 works out to F3.pdf, the file written above. Row 4 has
    // no address and is passed over without an error.
    const QVTRecordList records = listOf({
        RecordTables::row(tables.files, {{"id", 1}, {"url", url("/store/f1")}, {"file_id", "F1"}, {"file_name", "plan.dwg"}}),
        RecordTables::row(tables.files, {{"id", 2}, {"url", url("/store/f2")}, {"file_id", "F2"}, {"file_name", "notes"}}),
        RecordTables::row(tables.files, {{"id", 3}, {"url", url("/store/f1")}, {"file_id", "F3"}, {"file_name", "a.pdf"}}),
        RecordTables::row(tables.files, {{"id", 4}, {"url", ""}, {"file_id", "F4"}, {"file_name", "b.pdf"}}),
    });
    client.downloadRecordFiles(records);
    ASSERT_EQ(client.lastError(), nullptr) << client.lastError()->message().toStdString();
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("record_file/F1.dwg"))), "FILE-1");
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("record_file/F2"))), "FILE-2");
    EXPECT_EQ(fileBytes(projectFile(QStringLiteral("record_file/F3.pdf"))), "KEPT");
    // Rows 1 and 3 share this address, so a count of one shows that the file already present was
    // not asked for.
    EXPECT_EQ(server.count(QStringLiteral("/store/f1")), 1);

    // Each case spoils one value and keeps the others usable. The last three point at an address
    // that does answer, so only the name can be the reason for refusing them.
    const struct {
        const char *label;
        QString address, fileId, fileName;
    } hostile[] = {
        {"file scheme", QStringLiteral("file:///etc/passwd"), QStringLiteral("H1"), QStringLiteral("p.txt")},
        {"ftp scheme", QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("H2"), QStringLiteral("p.txt")},
        {"id climbing up", url("/store/f2"), QStringLiteral("../../H3"), QStringLiteral("p.txt")},
        {"id with a folder", url("/store/f2"), QStringLiteral("sub/H4"), QStringLiteral("p.txt")},
        {"extension not plain", url("/store/f2"), QStringLiteral("H5"), QStringLiteral("p.$(x)")},
    };
    int id = 10;
    for (const auto &h : hostile) {
        // The server keeps the requests of earlier passes, so each case compares against its own
        // starting count.
        const int before = int(server.requests().size());
        // Cleared on each pass, or the error of the case before would satisfy the check for this
        // one.
        client.setLastError(nullptr);
        client.downloadRecordFiles(listOf({RecordTables::row(
            tables.files, {{"id", id++}, {"url", h.address}, {"file_id", h.fileId}, {"file_name", h.fileName}})}));
        EXPECT_NE(client.lastError(), nullptr) << h.label;
        EXPECT_EQ(int(server.requests().size()), before) << h.label;
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.file(QStringLiteral("H3"))));
    // The three are F1.dwg, F2 and F3.pdf; neither the row without an address nor a refused case
    // left a file here.
    EXPECT_EQ(QDir(projectFile(QStringLiteral("record_file"))).entryList(QDir::Files).size(), 3);
}

TEST_F(RecordFilesTest, FeaturePicturesAreSentFromTheProjectAndTheirIdsWrittenBack)
{
    server.setJson("/doc/v3/doc//file/data", R"({"code":0,"data":{"fileId":"NEWPIC"}})");
    write(projectFile(QStringLiteral("feature_animation/shot.png")), "SHOT");
    // This file really exists where "../../secret.png" leads from the picture folder, so it is the
    // name that keeps it from being sent, not a missing file.
    write(m_dir.file(QStringLiteral("secret.png")), "SECRET");
    QVTRecord shot = RecordTables::row(tables.features, {{"id", 1}, {"feature_type", 2}, {"key_frame", keyFrame("shot.png")}});
    QVTRecord climbing
        = RecordTables::row(tables.features, {{"id", 2}, {"feature_type", 2}, {"key_frame", keyFrame("../../secret.png")}});
    QVTRecord missing = RecordTables::row(tables.features, {{"id", 3}, {"feature_type", 2}, {"key_frame", keyFrame("gone.png")}});
    // Names the same existing picture as the first row, so only its feature type can hold it back.
    QVTRecord other = RecordTables::row(tables.features, {{"id", 4}, {"feature_type", 1}, {"key_frame", keyFrame("shot.png")}});
    client.uploadFeaturePictures(listOf({shot, climbing, missing, other}));

    EXPECT_EQ(uploadedPaths(), QStringList{QStringLiteral("Attachment/feature_animation/shot.png")});
    // The bodies are searched as well as the paths, since the bytes could also travel under a
    // harmless name.
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.body.contains("SECRET"));
    // Parses the field afresh, because the upload rewrites its JSON text. A missing key at any
    // level ends as an empty string, so "no id" compares equal to QString().
    auto fileIdOf = [](const QVTRecord &r) {
        return QJsonDocument::fromJson(r.asString(QStringLiteral("key_frame")).toUtf8())
            .object()
            .value(QStringLiteral("keyFrame"))
            .toObject()
            .value(QStringLiteral("fileId"))
            .toString();
    };
    EXPECT_EQ(fileIdOf(shot), QStringLiteral("NEWPIC"));
    EXPECT_EQ(fileIdOf(climbing), QString());
    EXPECT_EQ(fileIdOf(missing), QString());
    EXPECT_EQ(fileIdOf(other), QString());
}

TEST_F(RecordFilesTest, RecordFilesAreSentFromInsideTheProjectOnly)
{
    server.setJson("/doc/v3/doc//file/data", R"({"code":0,"data":{"fileId":"STORED"}})");
    // The project keeps the report in a folder of its own, craft_report/41/41.jkq, while the store
    // gets it without that folder, as craft_report/41.jkq.
    write(projectFile(QStringLiteral("craft_report/41/41.jkq")), "REPORT");
    // Found locally by unique_id 7 but sent as 42.7z, after the row's id.
    write(projectFile(QStringLiteral("max3d_file/7/7.7z")), "MAX3D");
    const QString drawing = write(projectFile(QStringLiteral("drawings/level 1.dwg")), "DRAWING");
    // Lies in the temporary folder but outside the project's, and it exists, so its place is the
    // reason it must not be sent.
    const QString outside = write(m_dir.file(QStringLiteral("private.dwg")), "PRIVATE");
    QVTRecord report = RecordTables::row(tables.reports, {{"id", 41}});
    QVTRecord max3d = RecordTables::row(tables.max3d, {{"id", 42}, {"unique_id", 7}});
    QVTRecord inside = RecordTables::row(tables.drawings, {{"id", 43}, {"file_name", "level 1.dwg"}, {"local_file_path", drawing}});
    QVTRecord leaving = RecordTables::row(tables.drawings, {{"id", 44}, {"file_name", "p.dwg"}, {"local_file_path", outside}});
    // No file is written for report 45, so there is nothing to send and its file_id has to stay
    // empty.
    QVTRecord absent = RecordTables::row(tables.reports, {{"id", 45}});
    client.uploadRecordFiles(listOf({report, max3d, inside, leaving, absent}));

    QStringList paths = uploadedPaths();
    // Sorted so that the check does not depend on the order in which the client sends the files.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Attachment/craft_report/41.jkq"), QStringLiteral("Attachment/matter_track_dwg/level 1.dwg"),
                                  QStringLiteral("Attachment/max3d_file/42.7z")}));
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.body.contains("PRIVATE"));
    // The server gives the same id to every upload, so these checks show that an id was written
    // back, not which upload it came from.
    EXPECT_EQ(report.asString(QStringLiteral("file_id")), QStringLiteral("STORED"));
    EXPECT_EQ(max3d.asString(QStringLiteral("file_id")), QStringLiteral("STORED"));
    EXPECT_EQ(inside.asString(QStringLiteral("file_id")), QStringLiteral("STORED"));
    EXPECT_EQ(leaving.asString(QStringLiteral("file_id")), QString());
    EXPECT_EQ(absent.asString(QStringLiteral("file_id")), QString());
}

} // namespace
