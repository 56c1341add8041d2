// The regional submission and refresh against the platform, its file
// service and the collaboration service on one loopback server, on a
// project made from the template.
#include <SyncChongQingData.h>

#include <Global.h>
#include <HttpRequest.h>
#include <LoopbackHttpServer.h>
#include <MirelProject.h>
#include <ShortCallDeadlines.h>
#include <NetworkDataServer.h>
#include <ProjectFixture.h>
#include <RegionalPlatformServer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <json/value.h>

using testsupport::LoopbackHttpServer;
using testsupport::RegionalPlatformServer;

namespace {

// Must differ from the platform's own tokens, as expectUserTokenNeverLeft() looks for this text in
// whole requests.
const char *const kUserToken = "user-cloud-token";

// Lower-case hex digits, the form in which the rows and the file service identify a model file.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A body that isn't a JSON object gives an empty one, so a malformed request fails the comparison
// that follows and doesn't crash the test.
QJsonObject objectOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// One loopback server plays all the services, told apart by the start of the path: /cq and /zzj
// for the platform and its file service, other paths for the collaboration service. The rows in
// the project's tables carry the state: upload_state 1 is pending, 2 is delivered.
class RegionalSubmission : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        Global *g = Singleton<Global>::instance();
        g->token = QLatin1String(kUserToken);
        // The paths of the collaboration service begin with a slash, so the one at the end of
        // baseUrl() is cut off.
        g->cloudDomain = http.baseUrl().chopped(1);
        g->tenantID = QStringLiteral("t1");
        g->displayName = QStringLiteral("张三");
        settings.chongQingUrl = platform.platformBase();
        settings.chongQingToken = QLatin1String(RegionalPlatformServer::kPlatformToken);
        settings.zhuZhiJianUrl = platform.fileServiceBase();
        settings.zhuZhiJianTokenUrl = platform.tokenUrl();
        settings.zhuZhiJianUser = QLatin1String(RegionalPlatformServer::kUser);
        settings.zhuZhiJianPassword = QLatin1String(RegionalPlatformServer::kPassword);
        settings.chongQingModelToken = QLatin1String(RegionalPlatformServer::kModelToken);
        // The pointer is handed over, not a copy: tests change settings later, and a
        // SyncChongQingData created after that works with the new addresses.
        SyncChongQingData::setSettingsOverride(&settings);
    }
    // The override is taken back first, since it points to a member of this fixture. The token and
    // domain are cleared because Global is shared by the process.
    void TearDown() override
    {
        SyncChongQingData::setSettingsOverride(nullptr);
        Global *g = Singleton<Global>::instance();
        g->token.clear();
        g->cloudDomain.clear();
        ProjectFixture::TearDown();
    }

    // attach_type tells the rows apart: 1 is a plan, 2 a danger document, 3 a model and 4 a site
    // model, and each commit method takes up its own types.
    QVTTable attaches() { return project()->table(QStringLiteral("chongqing_special_attach")); }
    QVTTable segments() { return project()->table(QStringLiteral("chongqing_schedule_segment")); }

    // All values are texts, the area and the type included. With the id "77" the unit project
    // becomes "77000", which many expectations below rely on.
    static Json::Value info(const char *name = "桥梁工程", const char *id = "77")
    {
        Json::Value v(Json::objectValue);
        v["id"] = id;
        v["projectname"] = name;
        v["projecttype"] = "3";
        v["parentid"] = "";
        v["area"] = "1250.5";
        return v;
    }

    // A local file under the folder of the attachment table, as the
    // download would have left it.
    QString attachmentCopy(const QString &fileId, const QString &ext, const QByteArray &bytes)
    {
        const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("chongqing_special_attach/");
        QDir().mkpath(folder);
        QFile f(folder + fileId + ext);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    QString modelFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // For a model, file_id is the MD5 of the contents and url a path on disk, unlike the
    // attachments, whose file_id is an id from the cloud.
    QVTRecord modelRow(int attachType, const QString &name, const QByteArray &bytes, int zyType = 0)
    {
        return appendRow(attaches(), {{QStringLiteral("attach_type"), attachType},
                                      {QStringLiteral("file_name"), name},
                                      {QStringLiteral("file_id"), md5(bytes)},
                                      {QStringLiteral("url"), modelFile(name, bytes)},
                                      {QStringLiteral("zy_type"), zyType}});
    }

    // No request to the platform or its file service carried the user's token.
    void expectUserTokenNeverLeft()
    {
        // Requests to the collaboration service are skipped, because the token belongs there. For
        // the others the raw target is searched too, so a token in the query would be found as
        // well as one in the body or a header.
        for (const auto &r : http.requests()) {
            if (!r.target.startsWith(QStringLiteral("/cq")) && !r.target.startsWith(QStringLiteral("/zzj")))
                continue;
            EXPECT_FALSE(r.rawTarget.contains(kUserToken)) << r.rawTarget.constData();
            EXPECT_FALSE(r.body.contains(kUserToken)) << r.target.toStdString();
            for (const auto &h : r.headers)
                EXPECT_FALSE(h.second.contains(kUserToken)) << r.target.toStdString();
        }
    }

    // Declared before platform, which is built from a reference to it; members are initialised in
    // this order and destroyed in reverse.
    LoopbackHttpServer http;
    RegionalPlatformServer platform{http};
    SyncChongQingData::Settings settings;
};

// The state isn't set in these rows, so the 1 comes from the table's own default. The later tests
// count on it when they add rows without an upload_state.
TEST_F(RegionalSubmission, TheTemplateHoldsTheTablesWithRowsPendingByDefault)
{
    ASSERT_FALSE(attaches().isNull());
    ASSERT_FALSE(segments().isNull());
    ASSERT_FALSE(project()->table(QStringLiteral("chongqing_project")).isNull());
    EXPECT_EQ(project()->table(QStringLiteral("chongqing_project")).recordCount(), 1);
    EXPECT_EQ(appendRow(attaches(), {{QStringLiteral("attach_type"), 1}}).asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_EQ(appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("一段")}}).asInteger(QStringLiteral("upload_state")), 1);
}

// A refused project is sent again with one more dot after its name, at most ten dots in all. Three
// refusals therefore take four requests and end with "桥梁工程...", while an eleventh refusal ends the
// run.
TEST_F(RegionalSubmission, RefusalsOfTheProjectAppendOneDotEach)
{
    struct Case
    {
        int refusals;
        QByteArray body;
        int requests;
        bool goesOn;
        // What commit() returns; null stands for some text that isn't empty, whose wording is left
        // open.
        const char *result;
    } cases[] = {
        {0, "", 1, true, ""},
        {3, "名称重复", 4, true, ""},
        {10, "名称重复", 11, true, ""},
        {11, "名称重复", 11, false, "名称重复"},
        // A refusal without a body still stops the run.
        {20, "", 11, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusals);
        // A server of its own for every case, so that the counts start at zero; the settings are
        // pointed at it before the commit.
        LoopbackHttpServer server;
        RegionalPlatformServer p(server);
        p.refuseProjects(c.refusals, c.body);
        settings.chongQingUrl = p.platformBase();
        settings.zhuZhiJianTokenUrl = p.tokenUrl();
        settings.zhuZhiJianUrl = p.fileServiceBase();
        // A pending segment makes the difference visible: a run that goes on sends it as a flow, a
        // run that stops leaves it pending.
        appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("一段")}});
        SyncChongQingData sync;
        // Not const, because commit() writes the accepted name with its dots back into it.
        Json::Value projectInfo = info();
        const QString result = sync.commit(projectInfo);
        const auto sent = p.requests(QStringLiteral("project"));
        ASSERT_EQ(sent.size(), c.requests);
        for (int i = 0; i < sent.size(); ++i) {
            // Request i carries i dots, so the first one has the plain name.
            EXPECT_EQ(objectOf(sent[i].body).value(QStringLiteral("projectname")).toString(),
                      QStringLiteral("桥梁工程") + QString(i, QLatin1Char('.')));
        }
        const int dots = c.requests - 1;
        EXPECT_EQ(QString::fromStdString(projectInfo["projectname"].asString()),
                  QStringLiteral("桥梁工程") + QString(dots, QLatin1Char('.')));
        if (c.result) {
            EXPECT_EQ(result, QString::fromUtf8(c.result));
        } else {
            EXPECT_FALSE(result.isEmpty());
        }
        EXPECT_EQ(p.requests(QStringLiteral("flow")).isEmpty(), !c.goesOn);
        // The file service is asked for a token in every run that goes on, even with no model file
        // to send.
        EXPECT_EQ(p.requests(QStringLiteral("token")).isEmpty(), !c.goesOn);
        if (c.goesOn) {
            EXPECT_EQ(sync.projectName, QString::fromStdString(projectInfo["projectname"].asString()));
            EXPECT_EQ(objectOf(p.requests(QStringLiteral("flow")).first().body).value(QStringLiteral("unitprojectid")),
                      QStringLiteral("77000"));
        } else {
            EXPECT_GT(segments().createRecordList(QStringLiteral("upload_state = 1")).count(), 0);
        }
        // The rows live in the project, which all cases share, so they are removed before the next
        // one.
        segments().clear();
    }
}

// The unit project is derived from the project: id plus "000", the project's id as parentid, and
// the name plus "-unit". Its projecttype is the number 2, whereas the project's own is the text
// "3".
TEST_F(RegionalSubmission, TheProjectGoesWithItsUnitProject)
{
    SyncChongQingData sync;
    // With an empty project id the suffix alone is left, so the unit project's id is "000".
    Json::Value projectInfo = info("楼", "");
    EXPECT_EQ(sync.commitProject(projectInfo), QString());
    EXPECT_EQ(sync.projectId, QString());
    EXPECT_EQ(sync.unitProjectId, QStringLiteral("000"));

    projectInfo = info();
    EXPECT_EQ(sync.commitProject(projectInfo), QString());
    const auto sent = platform.requests(QStringLiteral("project"));
    ASSERT_EQ(sent.size(), 2);
    const QByteArray body = sent.last().body;
    EXPECT_TRUE(body.startsWith("{\n   \"")) << "styled writer";
    EXPECT_EQ(sent.last().header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(sent.last().hasHeader("Authorization"));
    const QJsonObject expected = objectOf(R"({
        "area": "1250.5", "id": "77", "parentid": "", "projectname": "桥梁工程", "projecttype": "3",
        "unitprojects": [{"area": "1250.5", "id": "77000", "parentid": "77", "projectname": "桥梁工程-unit",
                          "projecttype": 2}]})");
    // Parsed objects are compared, so the order of the keys doesn't matter; the start of the raw
    // text was checked above.
    EXPECT_EQ(objectOf(body), expected) << body.constData();
    expectUserTokenNeverLeft();
}

// Of the five rows two are sent. One is already delivered, one has no local copy, and one has a
// file id that would lead out of the folder; these keep their state, and the commits still return
// an empty text.
TEST_F(RegionalSubmission, AttachmentsGoAsFormsAndOnlyDeliveredRowsAreMarked)
{
    const QByteArray pdf("%PDF-1.4 plan");
    attachmentCopy(QStringLiteral("501"), QStringLiteral(".pdf"), pdf);
    attachmentCopy(QStringLiteral("9001"), QStringLiteral(".doc"), "danger doc");
    QVTRecord pending = appendRow(attaches(), {{QStringLiteral("attach_type"), 1}, {QStringLiteral("file_id"), QStringLiteral("501")},
                                               {QStringLiteral("file_name"), QStringLiteral("方案.pdf")}});
    QVTRecord delivered = appendRow(attaches(), {{QStringLiteral("attach_type"), 1}, {QStringLiteral("file_id"), QStringLiteral("502")},
                                                 {QStringLiteral("file_name"), QStringLiteral("旧.pdf")},
                                                 {QStringLiteral("upload_state"), 2}});
    QVTRecord missing = appendRow(attaches(), {{QStringLiteral("attach_type"), 1}, {QStringLiteral("file_id"), QStringLiteral("503")},
                                               {QStringLiteral("file_name"), QStringLiteral("无.pdf")}});
    QVTRecord danger = appendRow(attaches(), {{QStringLiteral("attach_type"), 2}, {QStringLiteral("file_id"), QStringLiteral("9001")},
                                              {QStringLiteral("file_name"), QStringLiteral("危大.doc")}});
    // A cloud name that would leave the folder is never opened.
    QVTRecord escaping = appendRow(attaches(), {{QStringLiteral("attach_type"), 2}, {QStringLiteral("file_id"), QStringLiteral("../x")},
                                                {QStringLiteral("file_name"), QStringLiteral("x.doc")}});

    SyncChongQingData sync;
    // Has to come first: it sets the project and unit project ids that the forms below carry.
    ASSERT_EQ(sync.commitProject(info()), QString());
    // Stands for a name that was accepted after three refusals; the form has to carry this one and
    // not the name in info().
    sync.projectName = QStringLiteral("桥梁工程...");
    EXPECT_EQ(sync.commitPlanAttachments(), QString());
    EXPECT_EQ(sync.commitDangerAttachments(), QString());

    EXPECT_EQ(pending.asInteger(QStringLiteral("upload_state")), 2);
    EXPECT_EQ(delivered.asInteger(QStringLiteral("upload_state")), 2);
    EXPECT_EQ(missing.asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_EQ(danger.asInteger(QStringLiteral("upload_state")), 2);
    EXPECT_EQ(escaping.asInteger(QStringLiteral("upload_state")), 1);
    ASSERT_EQ(platform.requests(QStringLiteral("plan")).size(), 1);
    ASSERT_EQ(platform.requests(QStringLiteral("danger")).size(), 1);
    EXPECT_EQ(platform.attachments().value(QStringLiteral("501.pdf")), pdf);

    // The form as bytes: the file part with the base name only, then the
    // fields in name order, unquoted, none with a Content-Type.
    const auto request = platform.requests(QStringLiteral("plan")).first();
    EXPECT_EQ(request.queryValue(QStringLiteral("token")), QLatin1String(RegionalPlatformServer::kPlatformToken));
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    const QByteArray body = request.body;
    // The file name in the form is the local one, 501.pdf, not the row's 方案.pdf. The CRLF pairs
    // are part of the match, so a header added between the name and the value would break it.
    const QByteArray heads[] = {
        "Content-Disposition: form-data; name=\"attachmentFile\"; filename=\"501.pdf\"\r\n\r\n" + pdf + "\r\n",
        "Content-Disposition: form-data; name=projectid\r\n\r\n77\r\n",
        "Content-Disposition: form-data; name=projectname\r\n\r\n" + QStringLiteral("桥梁工程...").toUtf8() + "\r\n",
        "Content-Disposition: form-data; name=unitprojectid\r\n\r\n77000\r\n",
    };
    // The search for a part starts where the one before ended, so the loop checks the order as
    // well as the text. A part that is missing gives -1, which is below at.
    int at = 0;
    for (const QByteArray &head : heads) {
        const int found = body.indexOf(head, at);
        ASSERT_GE(found, at) << head.constData() << "\n--- in ---\n" << body.constData();
        at = found + head.size();
    }
    EXPECT_FALSE(body.contains("Content-Type"));
    expectUserTokenNeverLeft();
}

// One record is sent for each pending row, with its numbers written as texts and the row's own id
// as "id". The row already in state 2 is not sent again.
TEST_F(RegionalSubmission, SegmentsGoAsFlowRecords)
{
    QVTRecord a = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("一段")}, {QStringLiteral("zy_type"), 3},
                                         {QStringLiteral("work_state"), 1}});
    QVTRecord sent = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("二段")}, {QStringLiteral("upload_state"), 2}});
    SyncChongQingData sync;
    ASSERT_EQ(sync.commitProject(info()), QString());
    EXPECT_EQ(sync.commitSchedule(), QString());
    const auto flows = platform.requests(QStringLiteral("flow"));
    ASSERT_EQ(flows.size(), 1);
    EXPECT_EQ(objectOf(flows.first().body),
              QJsonObject({{QStringLiteral("id"), QString::number(a.id64())},
                           {QStringLiteral("projectid"), QStringLiteral("77")},
                           {QStringLiteral("unitprojectid"), QStringLiteral("77000")},
                           {QStringLiteral("zytype"), QStringLiteral("3")},
                           {QStringLiteral("name"), QStringLiteral("一段")},
                           {QStringLiteral("workState"), QStringLiteral("1")}}));
    EXPECT_EQ(a.asInteger(QStringLiteral("upload_state")), 2);
    EXPECT_EQ(sent.asInteger(QStringLiteral("upload_state")), 2);

    // A refused flow keeps its row pending.
    platform.refuse(QStringLiteral("flow"));
    QVTRecord b = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("三段")}});
    // The returned text isn't looked at here; what counts is that the row stays in state 1 and is
    // taken up by a later run.
    sync.commitSchedule();
    EXPECT_EQ(b.asInteger(QStringLiteral("upload_state")), 1);
    expectUserTokenNeverLeft();
}

// The status of a file decides where its way begins: 0 and 1 upload it, 3 and 4 synchronise it, 2
// goes straight to the conversion and 5 straight to the record. In the six cases with a status the
// record is what ends the way.
TEST_F(RegionalSubmission, EachFileStatusLeadsToItsRequestsAndState)
{
    struct Case
    {
        int status;
        bool upload, sync, convert, record;
        int finalState;
    } cases[] = {
        {0, true, false, true, true, 2},   {1, true, false, true, true, 2},   {2, false, false, true, true, 2},
        {3, false, true, true, true, 2},   {4, false, true, true, true, 2},   {5, false, false, false, true, 2},
        {-1, false, false, false, false, 1}, // no "item": stays pending
    };
    // Sets up the ids once on the fixture's own server; the steps below copy them, so the servers
    // of the cases see no project request.
    SyncChongQingData sync;
    ASSERT_EQ(sync.commitProject(info()), QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        LoopbackHttpServer server;
        RegionalPlatformServer p(server);
        settings.chongQingUrl = p.platformBase();
        settings.zhuZhiJianTokenUrl = p.tokenUrl();
        settings.zhuZhiJianUrl = p.fileServiceBase();
        SyncChongQingData step;
        step.projectId = sync.projectId;
        step.unitProjectId = sync.unitProjectId;
        // The contents differ from case to case, and so does the MD5 by which the server finds the
        // status.
        const QByteArray bytes = "model " + QByteArray::number(c.status);
        QVTRecord row = modelRow(3, QStringLiteral("楼.ifc"), bytes, 4);
        // For status 2 there is neither an upload nor a synchronisation to supply the file's id
        // and path, so the server has to hold them already.
        if (c.status == 2)
            p.setStoredFile(md5(bytes), QStringLiteral("id-2"), QStringLiteral("/p/2"));
        else
            p.setStatus(md5(bytes), c.status);
        EXPECT_EQ(step.commitModelFiles(), QString());
        EXPECT_EQ(p.requests(QStringLiteral("upload")).size(), c.upload ? 1 : 0);
        EXPECT_EQ(p.requests(QStringLiteral("sync")).size(), c.sync ? 1 : 0);
        EXPECT_EQ(p.requests(QStringLiteral("convert")).size(), c.convert ? 1 : 0);
        EXPECT_EQ(p.requests(QStringLiteral("model")).size(), c.record ? 1 : 0);
        EXPECT_EQ(row.asInteger(QStringLiteral("upload_state")), c.finalState);
        if (c.upload) {
            EXPECT_EQ(p.files().value(md5(bytes)), bytes);
        }
        const auto status = p.requests(QStringLiteral("status"));
        ASSERT_EQ(status.size(), 1);
        // The project id travels as Base64 in a header: "77" becomes "Nzc=".
        EXPECT_EQ(status.first().header("ProjectId"), QByteArray("77").toBase64());
        // Takes the row out, since the one left in state 1 would otherwise be sent again in a case
        // added after it.
        attaches().clear();
    }
}

// Rows of type 3 go to the model endpoint and rows of type 4 to the site endpoint, after the same
// upload. The record of a model has a zytype and no customname, that of a site the reverse.
TEST_F(RegionalSubmission, ModelRecordsAndForms)
{
    const QByteArray bytes("ISO-10303-21;");
    QVTRecord model = modelRow(3, QStringLiteral("主体.rvt"), bytes, 6);
    QVTRecord site = modelRow(4, QStringLiteral("场地.ifc"), "site bytes");
    // A file without bytes is uploaded and recorded like the others, with both of its sizes given
    // as 0.
    QVTRecord empty = modelRow(3, QStringLiteral("空.rvt"), QByteArray());
    SyncChongQingData sync;
    ASSERT_EQ(sync.commitProject(info()), QString());
    EXPECT_EQ(sync.commitModelFiles(), QString());
    for (const QVTRecord &r : {model, site, empty})
        EXPECT_EQ(r.asInteger(QStringLiteral("upload_state")), 2);

    const auto records = platform.requests(QStringLiteral("model"));
    ASSERT_EQ(records.size(), 2);
    const QJsonObject m = objectOf(records.first().body);
    EXPECT_EQ(m.value(QStringLiteral("zytype")).toString(), QStringLiteral("6"));
    EXPECT_FALSE(m.contains(QStringLiteral("customname")));
    // The record has the extension without a dot, while the upload form below has it with one.
    EXPECT_EQ(m.value(QStringLiteral("type")).toString(), QStringLiteral("rvt"));
    // The path is the one the file service gave in its reply, not the path on disk.
    EXPECT_EQ(m.value(QStringLiteral("path")).toString(), QStringLiteral("/store/") + md5(bytes));
    EXPECT_EQ(m.value(QStringLiteral("createdusername")).toString(), QStringLiteral("张三"));
    const auto sites = platform.requests(QStringLiteral("site"));
    ASSERT_EQ(sites.size(), 1);
    const QJsonObject s = objectOf(sites.first().body);
    // The file's name without its extension.
    EXPECT_EQ(s.value(QStringLiteral("customname")).toString(), QStringLiteral("场地"));
    EXPECT_FALSE(s.contains(QStringLiteral("zytype")));

    // The upload form: Chunk first (base name only), then the fields by name.
    const auto uploads = platform.requests(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), 3);
    const auto parts = LoopbackHttpServer::readMultipart(uploads.first());
    QStringList names;
    for (const auto &part : parts)
        names << part.name;
    EXPECT_EQ(names, (QStringList{"Chunk", "ChunkNumber", "CurrentChunkSize", "FileExtention", "FileHash", "FileName",
                                  "FileSize", "Tags", "TotalChunks"}));
    // The original name from the row, although the file is identified by its hash.
    EXPECT_EQ(parts.first().fileName, QStringLiteral("主体.rvt"));
    EXPECT_EQ(parts[3].data, QByteArray(".rvt"));
    EXPECT_EQ(parts[6].data, QByteArray::number(bytes.size()));
    EXPECT_EQ(parts[7].data, QByteArray("500000,ARCHIVAL_PHASE,BUILDING"));
    const auto emptyParts = LoopbackHttpServer::readMultipart(uploads.last());
    EXPECT_EQ(emptyParts[2].data, QByteArray("0"));
    EXPECT_EQ(emptyParts[6].data, QByteArray("0"));
    // The header goes on with a boundary, so the first 19 characters, the length of the type
    // itself, are compared.
    EXPECT_EQ(platform.requests(QStringLiteral("token")).first().header("Content-Type").left(19),
              QByteArray("multipart/form-data"));
    expectUserTokenNeverLeft();
}

// The upload succeeds here and the record is refused, and that leaves the row pending:
// upload_state follows the last step, not the transfer. A file missing on disk doesn't stop the
// run, which still returns an empty text.
TEST_F(RegionalSubmission, AFileStaysPendingUntilItsRecordIsTaken)
{
    QVTRecord model = modelRow(3, QStringLiteral("主体.rvt"), "bytes", 6);
    QVTRecord gone = appendRow(attaches(), {{QStringLiteral("attach_type"), 3}, {QStringLiteral("file_id"), md5("x")},
                                            {QStringLiteral("file_name"), QStringLiteral("无.rvt")},
                                            {QStringLiteral("url"), m_dir.path() + QStringLiteral("/nowhere.rvt")}});
    platform.refuse(QStringLiteral("model"));
    SyncChongQingData sync;
    ASSERT_EQ(sync.commitProject(info()), QString());
    EXPECT_EQ(sync.commitModelFiles(), QString());
    EXPECT_EQ(model.asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_EQ(gone.asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_EQ(platform.requests(QStringLiteral("upload")).size(), 1); // the missing file is never sent
}

// The login is tried once, and its failure comes back as the result of commit(). Not even the
// status of a file is asked for, so the row stays pending.
TEST_F(RegionalSubmission, WithoutAFileServiceTokenNothingIsSent)
{
    QVTRecord model = modelRow(3, QStringLiteral("主体.rvt"), "bytes", 6);
    platform.refuseLogin();
    SyncChongQingData sync;
    Json::Value projectInfo = info();
    EXPECT_EQ(sync.commit(projectInfo), QStringLiteral("获取token失败"));
    EXPECT_EQ(platform.requests(QStringLiteral("token")).size(), 1);
    EXPECT_TRUE(platform.requests(QStringLiteral("status")).isEmpty());
    EXPECT_TRUE(platform.requests(QStringLiteral("upload")).isEmpty());
    EXPECT_EQ(model.asInteger(QStringLiteral("upload_state")), 1);
}

TEST_F(RegionalSubmission, TheRefreshAddsNewItemsAndMarksChangedSegments)
{
    // The paths contain the id of the project made by the fixture, so the replies can be
    // registered only once it is open.
    const QString base = QStringLiteral("/orvendi-mirel/api/mirel-service/v4/projects/") + project()->projectIdText();
    QVTRecord known = appendRow(attaches(), {{QStringLiteral("attach_type"), 1}, {QStringLiteral("file_id"), QStringLiteral("f1")},
                                             {QStringLiteral("file_name"), QStringLiteral("旧名.pdf")},
                                             {QStringLiteral("upload_state"), 2}});
    // New rows get ids of their own, so the rows are given the ids used in the replies; the
    // refresh matches them by these.
    known.setID64(11);
    QVTRecord sentSegment = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("一段")}, {QStringLiteral("work_state"), 1},
                                                   {QStringLiteral("upload_state"), 2}});
    sentSegment.setID64(301);
    QVTRecord sameSegment = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("二段")}, {QStringLiteral("work_state"), 0},
                                                   {QStringLiteral("upload_state"), 2}});
    sameSegment.setID64(302);
    QVTRecord removed = appendRow(segments(), {{QStringLiteral("name"), QStringLiteral("旧段")}, {QStringLiteral("upload_state"), 2}});
    removed.setID64(303);

    // Item 11 is known by its id and 12 is new. Item 13 repeats the file id of 12, and 14 that of
    // the row already there, so neither becomes a row.
    http.setJson(base + QStringLiteral("/schemeManage/attaches"), R"({"data":[
        {"id":"11","fileName":"新名.pdf","fileId":"f1","downloadUrl":"http://x/1"},
        {"id":"12","fileName":"a.pdf","fileId":"f2","downloadUrl":"http://x/2"},
        {"id":"13","fileName":"a copy.pdf","fileId":"f2","downloadUrl":"http://x/3"},
        {"id":"14","fileName":"b.pdf","fileId":"f1","downloadUrl":"http://x/4"}]})");
    // The list gives just the ids; the attachments come from one further request for each of the
    // two projects.
    http.setJson(base + QStringLiteral("/integration/safety/dangerousBigProject"), R"({"data":[{"id":"1"},{"id":"2"}]})");
    // The same attachment can stand in several lists and in several projects: 900 is named twice
    // here and 901 again under the second project, yet there is to be one row for each.
    http.setJson(base + QStringLiteral("/integration/safety/dangerousBigProject/resource/1"), R"({"data":{
        "safetyTechnologyDisclosureAttachments":[{"id":"900","name":"交底.doc","fileUrl":"http://x/900"}],
        "expertArgumentationAttachments":[{"id":"900","name":"交底.doc","fileUrl":"http://x/900"},
                                          {"id":"901","name":"论证.doc","fileUrl":"http://x/901"}]}})");
    http.setJson(base + QStringLiteral("/integration/safety/dangerousBigProject/resource/2"), R"({"data":{
        "specialConstructionPlanAttachments":[{"id":"901","name":"论证.doc","fileUrl":"http://x/901"}]}})");
    // Segment 301 has moved from state 1 to 2, 302 is unchanged, 304 is of another type and 305 is
    // new. Segment 303 is missing from the reply although it has a row.
    http.setJson(base + QStringLiteral("/integration/product/weeklyPlan/status"), R"({"data":[
        {"id":"301","name":"一段","type":"流水段","completeStatus":2},
        {"id":"302","name":"二段","type":"流水段","completeStatus":0},
        {"id":"304","name":"三层","type":"楼层","completeStatus":0},
        {"id":"305","name":"新段","type":"流水段","completeStatus":1}]})");

    SyncChongQingData sync;
    sync.refresh();

    // Neither the new name in the reply nor the refresh itself touches an attachment that is
    // already there, so a delivered one isn't sent twice.
    EXPECT_EQ(known.asString(QStringLiteral("file_name")), QStringLiteral("旧名.pdf"));
    EXPECT_EQ(known.asInteger(QStringLiteral("upload_state")), 2);
    const QVTRecordList plans = attaches().createRecordList(QStringLiteral("attach_type=1"));
    // The known row 11 and the new row 12.
    EXPECT_EQ(plans.count(), 2);
    const QVTRecord f2 = attaches().findByID64(12);
    ASSERT_FALSE(f2.isNull());
    EXPECT_EQ(f2.asString(QStringLiteral("file_id")), QStringLiteral("f2"));
    EXPECT_EQ(f2.asString(QStringLiteral("url")), QStringLiteral("http://x/2"));
    EXPECT_EQ(f2.asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_TRUE(attaches().findByID64(13).isNull());
    EXPECT_TRUE(attaches().findByID64(14).isNull());

    const QVTRecordList dangers = attaches().createRecordList(QStringLiteral("attach_type=2"));
    EXPECT_EQ(dangers.count(), 2);
    // For these rows the file id is the attachment's own id, as the reply has no separate one.
    EXPECT_EQ(attaches().findByID64(901).asString(QStringLiteral("file_id")), QStringLiteral("901"));

    // The new work state has to reach the platform as well, so the delivered segment goes back to
    // pending; 302, with the same state as before, does not.
    EXPECT_EQ(sentSegment.asInteger(QStringLiteral("work_state")), 2);
    EXPECT_EQ(sentSegment.asInteger(QStringLiteral("upload_state")), 1);
    EXPECT_EQ(sameSegment.asInteger(QStringLiteral("upload_state")), 2);
    // A segment that is no longer in the reply keeps its row.
    EXPECT_FALSE(removed.isNull());
    EXPECT_FALSE(segments().findByID64(303).isNull());
    EXPECT_TRUE(segments().findByID64(304).isNull());
    EXPECT_EQ(segments().findByID64(305).asInteger(QStringLiteral("upload_state")), 1);

    // The user's token goes to the collaboration service only.
    for (const auto &r : http.requests())
        EXPECT_EQ(r.header("Authorization"), QByteArray(kUserToken)) << r.target.toStdString();
}

// The default formatting of a double would round 123456789 or write an exponent for 1e-7. The text
// has to be plain digits and still read back as exactly the same value, which the second check
// shows.
TEST(RegionalNumbers, AreaTextKeepsEveryDigitWithoutExponent)
{
    struct Case
    {
        double value;
        const char *text;
    } cases[] = {
        {1250.5, "1250.5"}, {123456789.0, "123456789"}, {0.1, "0.1"}, {1e-7, "0.0000001"}, {1234567.25, "1234567.25"},
        {0.0, "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SyncChongQingData::fixedNumber(c.value), QLatin1String(c.text)) << c.text;
        EXPECT_EQ(SyncChongQingData::fixedNumber(c.value).toDouble(), c.value);
    }
    // The password digest is an MD5 in upper-case hex digits, whereas the file digests are in
    // lower case.
    EXPECT_EQ(SyncChongQingData::passwordDigest(QStringLiteral("12345678")), QStringLiteral("2507564D3F8328D0A2412B6AE70C3656"));
}

// The array has 5 * 2^19 = 2621440 bytes, and one byte just past the first 2^20 differs from the
// rest, so a block that is skipped or read twice changes the digest. A file that isn't there gives
// an empty text.
TEST(RegionalNumbers, TheFileDigestIsTheContentsMd5)
{
    testsupport::TempDir dir;
    QByteArray bytes(5 << 19, 'q'); // more than one read block
    bytes[(1 << 20) + 3] = 'r';
    const QString path = dir.write(QStringLiteral("m.rvt"), bytes);
    EXPECT_EQ(SyncChongQingData::fileDigest(path), md5(bytes));
    EXPECT_EQ(SyncChongQingData::fileDigest(dir.file(QStringLiteral("none.rvt"))), QString());
}

// The one-chunk upload against a file service that takes the whole form and
// never answers, and one that answers: a stall ends as a failure once the
// transfer goes idle, and the GUI thread keeps turning while the body goes.
TEST(RegionalUpload, AStalledFileServiceEndsTheUploadAsAFailure)
{
    testsupport::TempDir dir;
    // 3 MiB, enough for the body to go out in many pieces while the event loop runs.
    const QByteArray bytes(3 << 20, 'm');
    const QString path = dir.write(QStringLiteral("m.rvt"), bytes);
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        LoopbackHttpServer server;
        QByteArray received;
        // The handler runs when the whole form is in, so received holds the complete body even in
        // the case where the reply is held back.
        server.route("POST", QStringLiteral("/zzj/api/v1/FlowJs/Upload"), [&](const LoopbackHttpServer::Request &r) {
            received = r.body;
            LoopbackHttpServer::Reply reply = LoopbackHttpServer::json(R"({"item":{"id":"f1","path":"/p/f1"}})");
            reply.silent = !answer;
            return reply;
        });
        // The timeout applies to the whole process, so the former value is kept and put back right
        // after the call, before a check can end the test.
        const int idle = NetworkDataServer::transferTimeoutMs();
        NetworkDataServer::setTransferTimeoutMs(500);
        int turns = 0;
        // The timer lives in the calling thread and can fire only while its event loop runs. turns
        // above 0 therefore shows that the upload, which returns only when finished, keeps that
        // loop going.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
        tick.start(10);
        SyncChongQingData sync;
        QString id, filePath;
        QElapsedTimer clock;
        clock.start();
        const bool ok = sync.uploadFileChunk(server.baseUrl() + QStringLiteral("zzj/api/v1/FlowJs/Upload"),
                                             {{QStringLiteral("FileHash"), QStringLiteral("h")}}, path,
                                             QStringLiteral("Bearer b"), id, filePath);
        NetworkDataServer::setTransferTimeoutMs(idle);
        EXPECT_EQ(ok, answer);
        EXPECT_LT(clock.elapsed(), 20000);
        // A failed upload leaves the id empty, so the caller can't take it for a stored file.
        EXPECT_EQ(id, answer ? QStringLiteral("f1") : QString());
        EXPECT_TRUE(received.contains(bytes));
        EXPECT_GT(turns, 0);
    }
}

// The platform's replies to forms are taken under the client's caps and
// deadlines: a reply past the cap and one that trickles fail the upload
// instead of filling memory or holding the run.
TEST(RegionalUpload, EndlessAndSlowRepliesFailTheUpload)
{
    testsupport::TempDir dir;
    const QString path = dir.write(QStringLiteral("m.rvt"), QByteArray(1000, 'm'));
    // The JSON at the front is complete and valid, and the spaces alone push the body past the
    // cap, so success here would mean that the cap didn't hold.
    LoopbackHttpServer::Reply endless =
        LoopbackHttpServer::json(R"({"item":{"id":"f1","path":"/p/f1"}})" + QByteArray(int(HttpRequest::kMaxKeptBodyBytes), ' '));
    // The spaces come first, so the useful part would arrive at the very end, long after the
    // deadline.
    LoopbackHttpServer::Reply trickle = LoopbackHttpServer::json(QByteArray(100000, ' ') + R"({"item":{"id":"f1"}})");
    trickle.trickleMs = 1; // 100 s at a byte a millisecond
    const struct { const char *name; LoopbackHttpServer::Reply reply; } cases[] = {
        {"past the cap", endless},
        {"a byte a millisecond", trickle},
    };
    // Lives until the end of the test, so the short deadlines hold for both cases.
    const testsupport::ShortCallDeadlines deadlines(800, 100000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        // Both endpoints give the same reply, because the upload and the synchronisation each read
        // an id and a path from theirs.
        server.setReply(QStringLiteral("/zzj/api/v1/FlowJs/Upload"), c.reply);
        server.setReply(QStringLiteral("/zzj/api/v1/FlowJs/Synchronous"), c.reply);
        SyncChongQingData sync;
        QString id, filePath;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(sync.uploadFileChunk(server.baseUrl() + QStringLiteral("zzj/api/v1/FlowJs/Upload"),
                                          {{QStringLiteral("FileHash"), QStringLiteral("h")}}, path,
                                          QStringLiteral("Bearer b"), id, filePath));
        EXPECT_FALSE(sync.synchronousFile(server.baseUrl() + QStringLiteral("zzj/api/v1/FlowJs/Synchronous"),
                                          QStringLiteral("h"), QStringLiteral("Bearer b"), id, filePath));
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(id, QString());
        // One request for each of the two calls: a failure is not followed by another attempt.
        EXPECT_EQ(server.requests().size(), 2);
    }
}
