// The regional data dialog offscreen on a template project with a project
// record, against the regional platform and the collaboration service on a
// loopback server; last the whole path on the sample building.
#include "ModalAnswer.h"

#include <ChongQingDataDlg.h>
#include <ContextMenuTableView.h>
#include <Global.h>
#include <LoopbackHttpServer.h>
#include <MirelProject.h>
#include <ProjectFixture.h>
#include <QVT.h>
#include <QvtFields.h>
#include <RegionalPlatformServer.h>
#include <SyncChongQingData.h>
#include <TestPaths.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>

#include <json/value.h>

using testsupport::LoopbackHttpServer;
using testsupport::RegionalPlatformServer;

// Gives each test an opened project, a loopback server and settings that point the synchronisation
// at it. SetUp() runs the base fixture first, since the project table must exist before a row can
// go in; TearDown() resets the static hooks before the base fixture and the members go away.
class ChongQingDialog : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        Global *g = Singleton<Global>::instance();
        g->projectId = 4242;
        g->projectName = QStringLiteral("滨江花园");
        // baseUrl() ends in a slash, as the sample test shows by appending "files/" to it; the
        // last character is cut because the paths served under this domain begin with one.
        g->cloudDomain = http.baseUrl().chopped(1);
        settings.chongQingUrl = platform.platformBase();
        settings.chongQingToken = QLatin1String(RegionalPlatformServer::kPlatformToken);
        settings.zhuZhiJianUrl = platform.fileServiceBase();
        settings.zhuZhiJianTokenUrl = platform.tokenUrl();
        settings.zhuZhiJianUser = QLatin1String(RegionalPlatformServer::kUser);
        settings.zhuZhiJianPassword = QLatin1String(RegionalPlatformServer::kPassword);
        settings.chongQingModelToken = QLatin1String(RegionalPlatformServer::kModelToken);
        // The override is the address of a member, so it must be withdrawn in TearDown() before
        // the fixture is destroyed.
        SyncChongQingData::setSettingsOverride(&settings);

        // The project record the dialog reads (the platform's base data),
        // in the table the project template holds.
        QVTTable table = project()->table(QStringLiteral("project"));
        ASSERT_FALSE(table.isNull());
        appendRow(table, {{"id", 1}, {"city", "重庆市渝中区"}, {"location", "解放碑1号"},
                          {"contract_start_date", "2020-03-01 08:00:00"}, {"area", 12345.678},
                          {"investor_company", "甲"}, {"supervision_company", "乙"}, {"construction_company", "丙"},
                          {"design_company", "丁"}});
    }
    void TearDown() override
    {
        // Choosers set by the tests are lambdas that capture locals by reference. Those locals are
        // gone by now, so the hook must not outlive the test.
        ChongQingDataDlg::setFileChooser(nullptr);
        SyncChongQingData::setSettingsOverride(nullptr);
        // Global is a singleton and outlives the fixture; a domain left here would point at a
        // server that no longer exists.
        Singleton<Global>::instance()->cloudDomain.clear();
        ProjectFixture::TearDown();
    }
    // Rows carry attach_type 1 for plans, 2 for dangerous-work plans, 3 for models and 4 for site
    // models; upload_state is 1 while pending and 2 once delivered.
    QVTTable attaches() { return project()->table(QStringLiteral("chongqing_special_attach")); }
    // Takes the first row without a check, so the table must hold one; the tests call it after a
    // submission.
    QVTRecord regional() { return project()->table(QStringLiteral("chongqing_project")).createRecordList().at(0); }
    // Returns the full path. The bytes are flushed when f closes on return, before the dialog
    // reads the file; an existing file of that name is overwritten.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    void fillEditable(ChongQingDataDlg &dlg)
    {
        for (const char *name : {"buildingunitresp", "supervisionunitresp", "constructionunitresp", "prospectunitname",
                                 "prospectunitresp", "designunitresp"})
            dlg.field(QLatin1String(name))->setText(QStringLiteral("某人"));
    }

    // http is declared before platform because members are built in order of declaration and
    // platform is constructed from it.
    LoopbackHttpServer http;
    RegionalPlatformServer platform{http};
    SyncChongQingData::Settings settings;
};

TEST(ChongQingDialogRules, DistrictAndStartDate)
{
    const QStringList items = ChongQingDataDlg::districts();
    ASSERT_EQ(items.size(), 44);
    EXPECT_EQ(items.last(), QStringLiteral("双桥经开区 500043"));
    // Each wanted text is paired with the list item it must select. A city prefix is tolerated, a
    // whole item finds itself, and an empty or unknown text falls back to the entry 500000.
    struct Case
    {
        const char *wanted;
        const char *item;
    } cases[] = {{"重庆市渝中区", "渝中区 500004"}, {"江北区 500006", "江北区 500006"}, {"", "市管 500000"},
                 {"成都市", "市管 500000"}};
    for (const Case &c : cases)
        EXPECT_EQ(items[ChongQingDataDlg::districtIndex(QString::fromUtf8(c.wanted))], QString::fromUtf8(c.item)) << c.wanted;
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01 08:00:00")), QStringLiteral("2020-03-01"));
    // A text that does not parse as a date with time comes back unchanged, trailing x included.
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01 08:00 x")), QStringLiteral("2020-03-01 08:00 x"));
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01")), QStringLiteral("2020-03-01"));
}

// Constructing the dialog is enough to fill the form from Global and the project record. Then
// slotOk() is refused twice, first with text fields still empty and then for the category, and no
// project request leaves either time.
TEST_F(ChongQingDialog, AFirstOpeningFillsTheFormAndRefusesEmptyFields)
{
    ChongQingDataDlg dlg;
    EXPECT_EQ(dlg.tabs()->count(), 6);
    EXPECT_EQ(dlg.field(QStringLiteral("projectname"))->text(), QStringLiteral("滨江花园"));
    // The code is made of the pinyin initials of the project name: Bin Jiang Hua Yuan gives BJHY.
    EXPECT_EQ(dlg.field(QStringLiteral("projectcode"))->text(), QStringLiteral("BJHY"));
    EXPECT_EQ(dlg.region()->currentText(), QStringLiteral("渝中区 500004"));
    EXPECT_EQ(dlg.field(QStringLiteral("startdate"))->text(), QStringLiteral("2020-03-01"));
    EXPECT_EQ(dlg.field(QStringLiteral("buildingarea"))->text(), QStringLiteral("12345.7"));
    EXPECT_FALSE(dlg.field(QStringLiteral("projectname"))->isEnabled());
    EXPECT_TRUE(dlg.field(QStringLiteral("buildingunitresp"))->isEnabled());

    // The answer is prepared before slotOk(), because the message box runs its own event loop and
    // the call would not return until something closes it.
    auto answer = answerNextModal(QMessageBox::Ok);
    dlg.slotOk();
    EXPECT_EQ(dlg.lastMessage(), QStringLiteral("请检查所有工程信息是否有为空项!"));
    EXPECT_TRUE(platform.requests(QStringLiteral("project")).isEmpty());

    // Category 0 (none stored, none chosen) counts as empty.
    fillEditable(dlg);
    // The stored category is the index plus one, as index 4 stored as 5 shows in the upload test;
    // no selection, -1, therefore gives 0.
    dlg.category()->setCurrentIndex(-1);
    answer = answerNextModal(QMessageBox::Ok);
    dlg.slotOk();
    EXPECT_EQ(dlg.lastMessage(), QStringLiteral("请检查所有工程信息是否有为空项!"));
    EXPECT_TRUE(platform.requests(QStringLiteral("project")).isEmpty());

    const QString shots = testsupport::artifactPath(QStringLiteral("chongqing-dialog"));
    QDir().mkpath(shots);
    dlg.show();
    for (int i = 0; i < dlg.tabs()->count(); ++i) {
        dlg.tabs()->setCurrentIndex(i);
        dlg.grab().save(QDir(shots).filePath(QStringLiteral("tab-%1.png").arg(i + 1)));
    }
}

// Covers three kinds of trouble in one submission that still succeeds: a project name refused
// twice, files that are duplicated or absent, and a site file whose record is turned down.
TEST_F(ChongQingDialog, ASuccessfulUploadStoresWhatWasAcceptedAndCleansUp)
{
    // Two refusals cost two retries, each with one more dot on the name, so the name stored at the
    // end carries two dots.
    platform.refuseProjects(2, "名称重复");
    const QString a = file(QStringLiteral("a.rvt"), "model a");
    const QString copy = file(QStringLiteral("copy.rvt"), "model a");
    // Three paths are offered but one row results: copy.rvt has the bytes of a.rvt, and gone.rvt
    // does not exist.
    ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{a, copy, m_dir.path() + QStringLiteral("/gone.rvt")}; });
    ChongQingDataDlg dlg;
    dlg.slotAddModel();
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=3")).count(), 1) << "same content once";
    // The chooser still offers the same paths, so this checks duplicates across both kinds:
    // content already held as type 3 is not added as type 4.
    dlg.slotAddSiteModel();
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=4")).count(), 0) << "already present as a model";
    const QString site = file(QStringLiteral("site.rvt"), "site");
    ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{site}; });
    dlg.slotAddSiteModel();
    // The file service refuses the site file's record: it stays pending.
    platform.setStatus(QString::fromLatin1(QCryptographicHash::hash("site", QCryptographicHash::Md5).toHex()), -1);

    fillEditable(dlg);
    // Index 4 is stored as category 5. Region index 6 is the item 江北区 500006, and the county that
    // goes out is its code, 500006.
    dlg.category()->setCurrentIndex(4);
    dlg.region()->setCurrentIndex(6);
    auto answer = answerNextModal(QMessageBox::Ok);
    dlg.slotOk();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dlg.lastMessage().startsWith(QStringLiteral("上传成功!"))) << dlg.lastMessage().toStdString();
    EXPECT_TRUE(dlg.lastMessage().contains(QStringLiteral("1个"))) << dlg.lastMessage().toStdString();
    // The last request is the attempt that was accepted; it carries the stored area 12345.678, not
    // the 12345.7 shown in the field.
    const QByteArray sent = platform.requests(QStringLiteral("project")).last().body;
    EXPECT_TRUE(sent.contains("\"buildingarea\" : \"12345.678\"")) << sent.constData();
    EXPECT_TRUE(sent.contains("\"county\" : \"500006\"")) << sent.constData();
    const QVTRecord r = regional();
    EXPECT_EQ(r.asString(QStringLiteral("projectname")), QStringLiteral("滨江花园.."));
    EXPECT_EQ(r.asString(QStringLiteral("region")), QStringLiteral("江北区 500006"));
    EXPECT_EQ(r.asInteger(QStringLiteral("zyvprojecttype")), 5);
    EXPECT_EQ(r.asString(QStringLiteral("designunitresp")), QStringLiteral("某人"));
    // The delivered model stays with state 2; the pending site file went with the clean-up.
    const QVTRecordList models = attaches().createRecordList(QStringLiteral("attach_type=3"));
    ASSERT_EQ(models.count(), 1);
    EXPECT_EQ(models.at(0).asInteger(QStringLiteral("upload_state")), 2);
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=4")).count(), 0);
}

// Pending rows live in the project table, not in the dialog, so they outlast it. reject() leaves
// them there, and slotCancel() of a second dialog, which added nothing itself, removes the row the
// first one made.
TEST_F(ChongQingDialog, CancelRemovesPendingFilesAndTheCloseButtonKeepsThem)
{
    const QString a = file(QStringLiteral("a.rvt"), "model a");
    ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{a}; });
    {
        ChongQingDataDlg dlg;
        dlg.slotAddModel();
        dlg.reject(); // the close button
    }
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=3")).count(), 1);
    {
        ChongQingDataDlg dlg;
        dlg.slotCancel();
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    }
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=3")).count(), 0);
}

namespace {

struct SampleSegment
{
    qint64 id;
    QString name;
    qint64 floor;
};

// The flow segments and floors of the sample building's element store.
QVector<SampleSegment> sampleSegments(QMap<qint64, QString> *floors)
{
    QVector<SampleSegment> segments;
    {
        // The inner block ends the life of db and both queries before removeDatabase(). Qt warns
        // that a connection is still in use, and its queries stop working, if a handle is left at
        // that moment.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
        db.setDatabaseName(QStringLiteral(SAMPLE_PACKAGE "/property/velotrand.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // If the store cannot be opened the result stays empty, and the caller's assertion on
        // segments ends the test there.
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT id, name, floor_id FROM segment ORDER BY id"), db);
            while (q.next())
                segments.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
            QSqlQuery f(QStringLiteral("SELECT id, name FROM floor ORDER BY id"), db);
            while (f.next())
                floors->insert(f.value(0).toLongLong(), f.value(1).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    return segments;
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// The whole user path on a new project, whose model is the sample building:
// the dialog's refresh brings the cloud's attachments and the building's
// flow segments, the user adds the building as model and site model, and one
// submission delivers every pending row.
TEST_F(ChongQingDialog, TheSampleProjectReachesThePlatformWhole)
{
    QMap<qint64, QString> floors;
    const QVector<SampleSegment> segments = sampleSegments(&floors);
    ASSERT_FALSE(segments.isEmpty());

    const QString base = QStringLiteral("/orvendi-mirel/api/mirel-service/v4/projects/") + project()->projectIdText();
    const QByteArray plan1("%PDF-1.4 施工方案一"), plan2("%PDF-1.4 施工方案二"), danger("危大工程专项方案");
    http.setFile(QStringLiteral("/files/plan-1"), plan1, "施工方案一.pdf");
    http.setFile(QStringLiteral("/files/plan-2"), plan2, "施工方案二.pdf");
    http.setFile(QStringLiteral("/files/danger-1"), danger, "专项方案.doc");
    const QString files = http.baseUrl() + QStringLiteral("files/");
    // Both plans come with a fileId, which names them on the platform: p1 with the extension of
    // fileName becomes p1.pdf. The dangerous-work attachment below has no fileId and goes by its
    // id, as 8001.doc.
    http.setJson(base + QStringLiteral("/schemeManage/attaches"),
                 QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{
                     QJsonObject{{"id", "7001"}, {"fileName", "施工方案一.pdf"}, {"fileId", "p1"}, {"downloadUrl", files + "plan-1"}},
                     QJsonObject{{"id", "7002"}, {"fileName", "施工方案二.pdf"}, {"fileId", "p2"}, {"downloadUrl", files + "plan-2"}}}}})
                     .toJson());
    // Dangerous work takes two steps: this list yields the id 1, and the detail reply under
    // resource/1 then holds the attachment.
    http.setJson(base + QStringLiteral("/integration/safety/dangerousBigProject"), R"({"data":[{"id":"1"}]})");
    http.setJson(base + QStringLiteral("/integration/safety/dangerousBigProject/resource/1"),
                 QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonObject{{"specialSafetyConstructionPlanAttachments", QJsonArray{
                     QJsonObject{{"id", "8001"}, {"name", "专项方案.doc"}, {"fileUrl", files + "danger-1"}}}}}}})
                     .toJson());
    // The weekly plan lists the building, its floors and their segments; only segments become rows.
    QJsonArray plan{QJsonObject{{"id", "1"}, {"name", "示例楼"}, {"type", "单体"}, {"completeStatus", 0}}};
    // Floor ids are shifted by 900000, for example 3 to 900003, while segment ids go in unchanged.
    for (auto it = floors.cbegin(); it != floors.cend(); ++it)
        plan.append(QJsonObject{{"id", QString::number(900000 + it.key())}, {"name", it.value()}, {"type", "楼层"},
                                {"completeStatus", 0}});
    // The remainder keeps the state within 0 to 2 and can be recomputed for the comparison later:
    // a segment on floor 7 gets 1.
    for (const SampleSegment &s : segments)
        plan.append(QJsonObject{{"id", QString::number(s.id)}, {"name", s.name}, {"type", "流水段"},
                                {"completeStatus", int(s.floor % 3)}});
    http.setJson(base + QStringLiteral("/integration/product/weeklyPlan/status"),
                 QJsonDocument(QJsonObject{{QStringLiteral("data"), plan}}).toJson());

    // The sample building's model as the model file, its scene as the site model.
    const QByteArray model = readFile(QStringLiteral(SAMPLE_PACKAGE "/resource/model/model.bin"));
    const QByteArray scene = readFile(QStringLiteral(SAMPLE_PACKAGE "/resource/model/model.json"));
    ASSERT_FALSE(model.isEmpty());
    ASSERT_FALSE(scene.isEmpty());
    const QString modelPath = file(QStringLiteral("示例楼.rvt"), model);
    const QString scenePath = file(QStringLiteral("示例楼场地.rvt"), scene);

    const QVTTable segmentTable = project()->table(QStringLiteral("chongqing_schedule_segment"));
    {
        // The constructor alone performs the refresh, so its rows are counted before any slot
        // runs: two plans, one dangerous-work plan and one row per segment, with building and
        // floors left out.
        ChongQingDataDlg dlg;
        EXPECT_EQ(attaches().createRecordList(QStringLiteral("(attach_type = 1) and (upload_state = 1)")).count(), 2);
        EXPECT_EQ(attaches().createRecordList(QStringLiteral("(attach_type = 2) and (upload_state = 1)")).count(), 1);
        EXPECT_EQ(segmentTable.createRecordList(QStringLiteral("upload_state = 1")).count(), segments.size());
        ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{modelPath}; });
        dlg.slotAddModel();
        ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{scenePath}; });
        dlg.slotAddSiteModel();
        fillEditable(dlg);
        dlg.category()->setCurrentIndex(0);
        auto answer = answerNextModal(QMessageBox::Ok);
        dlg.slotOk();
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.lastMessage(), QStringLiteral("上传成功!"));
    }

    // Every row went, and each is marked sent; the platform's name is kept.
    EXPECT_EQ(regional().asString(QStringLiteral("projectname")), QStringLiteral("滨江花园"));
    // Two plans, one dangerous-work plan, one model and one site model make 5.
    EXPECT_EQ(attaches().recordCount(), 5);
    for (const QVTRecord &row : attaches().createRecordList())
        EXPECT_EQ(row.asInteger(QStringLiteral("upload_state")), 2) << row.asString(QStringLiteral("file_name")).toStdString();
    EXPECT_EQ(segmentTable.recordCount(), segments.size());
    for (const QVTRecord &row : segmentTable.createRecordList())
        EXPECT_EQ(row.asInteger(QStringLiteral("upload_state")), 2) << row.asString(QStringLiteral("name")).toStdString();

    // The platform holds the attachments byte for byte, under their cloud file ids.
    EXPECT_EQ(platform.requests(QStringLiteral("project")).size(), 1);
    EXPECT_EQ(platform.requests(QStringLiteral("plan")).size(), 2);
    EXPECT_EQ(platform.requests(QStringLiteral("danger")).size(), 1);
    EXPECT_EQ(platform.attachments().value(QStringLiteral("p1.pdf")), plan1);
    EXPECT_EQ(platform.attachments().value(QStringLiteral("p2.pdf")), plan2);
    EXPECT_EQ(platform.attachments().value(QStringLiteral("8001.doc")), danger);
    // One flow record per segment, with its name and state.
    const auto flows = platform.requests(QStringLiteral("flow"));
    // Equal counts together with the id check below mean that each segment went out exactly once;
    // a repeated id would leave another one absent from flowIds.
    ASSERT_EQ(flows.size(), segments.size());
    QSet<QString> flowIds;
    for (const auto &r : flows) {
        const QJsonObject flow = QJsonDocument::fromJson(r.body).object();
        flowIds.insert(flow.value(QStringLiteral("id")).toString());
        EXPECT_EQ(flow.value(QStringLiteral("projectid")).toString(), QStringLiteral("4242"));
        EXPECT_EQ(flow.value(QStringLiteral("unitprojectid")).toString(), QStringLiteral("4242000"));
    }
    for (const SampleSegment &s : segments) {
        EXPECT_TRUE(flowIds.contains(QString::number(s.id))) << s.id;
        // The local row is found by the cloud's segment id, so the refresh must keep that id as
        // the row's own.
        EXPECT_EQ(segmentTable.findByID64(quint64(s.id)).asString(QStringLiteral("name")), s.name);
        EXPECT_EQ(segmentTable.findByID64(quint64(s.id)).asInteger(QStringLiteral("work_state")), int(s.floor % 3));
    }
    // The file service holds both model files by their MD5, and the platform their records.
    EXPECT_EQ(platform.files().value(md5Hex(model)), model);
    EXPECT_EQ(platform.files().value(md5Hex(scene)), scene);
    ASSERT_EQ(platform.requests(QStringLiteral("model")).size(), 1);
    ASSERT_EQ(platform.requests(QStringLiteral("site")).size(), 1);
    const QJsonObject modelRecord = QJsonDocument::fromJson(platform.requests(QStringLiteral("model")).first().body).object();
    EXPECT_EQ(modelRecord.value(QStringLiteral("hash")).toString(), md5Hex(model));
    EXPECT_EQ(modelRecord.value(QStringLiteral("path")).toString(), QStringLiteral("/store/") + md5Hex(model));
    const QJsonObject siteRecord = QJsonDocument::fromJson(platform.requests(QStringLiteral("site")).first().body).object();
    EXPECT_EQ(siteRecord.value(QStringLiteral("customname")).toString(), QStringLiteral("示例楼场地"));

    // A second submission has nothing pending: only the project and the token go.
    SyncChongQingData again;
    Json::Value info(Json::objectValue);
    info["id"] = "4242";
    info["projectname"] = "滨江花园";
    EXPECT_EQ(again.commit(info), QString());
    EXPECT_EQ(platform.requests(QStringLiteral("project")).size(), 2);
    EXPECT_EQ(platform.requests(QStringLiteral("flow")).size(), segments.size());
    EXPECT_EQ(platform.requests(QStringLiteral("plan")).size(), 2);
    EXPECT_EQ(platform.requests(QStringLiteral("upload")).size(), 2);
    EXPECT_EQ(platform.requests(QStringLiteral("token")).size(), 2);
}
