// The regional data dialog offscreen on a template project with a project
// record, against the regional platform and the collaboration service on a
// loopback server.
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
#include <QLineEdit>
#include <QTabWidget>

using testsupport::LoopbackHttpServer;
using testsupport::RegionalPlatformServer;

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
        g->cloudDomain = http.baseUrl().chopped(1);
        settings.chongQingUrl = platform.platformBase();
        settings.chongQingToken = QLatin1String(RegionalPlatformServer::kPlatformToken);
        settings.zhuZhiJianUrl = platform.fileServiceBase();
        settings.zhuZhiJianTokenUrl = platform.tokenUrl();
        settings.zhuZhiJianUser = QLatin1String(RegionalPlatformServer::kUser);
        settings.zhuZhiJianPassword = QLatin1String(RegionalPlatformServer::kPassword);
        settings.chongQingModelToken = QLatin1String(RegionalPlatformServer::kModelToken);
        SyncChongQingData::setSettingsOverride(&settings);

        // The project record the dialog reads (the platform's base data).
        QVTModel model = project()->mainModel();
        QVTTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("project"));
        if (table.isNull()) {
            model.setMode(qmDesign);
            QVTDatabase db = model.findDatabase(QStringLiteral("DB"));
            table = db.tables().New(qtkNormal);
            table.setName(QStringLiteral("project"));
            using testsupport::addField;
            addField(table, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            for (const char *name : {"city", "location", "contract_start_date", "investor_company",
                                     "supervision_company", "construction_company", "design_company"})
                addField(table, qfkData, QLatin1String(name), qdtString);
            addField(table, qfkData, QStringLiteral("area"), qdtFloat);
            db.tables().add(table);
            model.setMode(qmNormal);
        }
        appendRow(table, {{"id", 1}, {"city", "重庆市渝中区"}, {"location", "解放碑1号"},
                          {"contract_start_date", "2020-03-01 08:00:00"}, {"area", 12345.678},
                          {"investor_company", "甲"}, {"supervision_company", "乙"}, {"construction_company", "丙"},
                          {"design_company", "丁"}});
    }
    void TearDown() override
    {
        ChongQingDataDlg::setFileChooser(nullptr);
        SyncChongQingData::setSettingsOverride(nullptr);
        Singleton<Global>::instance()->cloudDomain.clear();
        ProjectFixture::TearDown();
    }
    QVTTable attaches() { return project()->table(QStringLiteral("chongqing_special_attach")); }
    QVTRecord regional() { return project()->table(QStringLiteral("chongqing_project")).createRecordList().at(0); }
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

    LoopbackHttpServer http;
    RegionalPlatformServer platform{http};
    SyncChongQingData::Settings settings;
};

TEST(ChongQingDialogRules, DistrictAndStartDate)
{
    const QStringList items = ChongQingDataDlg::districts();
    ASSERT_EQ(items.size(), 44);
    EXPECT_EQ(items.last(), QStringLiteral("双桥经开区 500043"));
    struct Case
    {
        const char *wanted;
        const char *item;
    } cases[] = {{"重庆市渝中区", "渝中区 500004"}, {"江北区 500006", "江北区 500006"}, {"", "市管 500000"},
                 {"成都市", "市管 500000"}};
    for (const Case &c : cases)
        EXPECT_EQ(items[ChongQingDataDlg::districtIndex(QString::fromUtf8(c.wanted))], QString::fromUtf8(c.item)) << c.wanted;
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01 08:00:00")), QStringLiteral("2020-03-01"));
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01 08:00 x")), QStringLiteral("2020-03-01 08:00 x"));
    EXPECT_EQ(ChongQingDataDlg::startDateText(QStringLiteral("2020-03-01")), QStringLiteral("2020-03-01"));
}

TEST_F(ChongQingDialog, AFirstOpeningFillsTheFormAndRefusesEmptyFields)
{
    ChongQingDataDlg dlg;
    EXPECT_EQ(dlg.tabs()->count(), 6);
    EXPECT_EQ(dlg.field(QStringLiteral("projectname"))->text(), QStringLiteral("滨江花园"));
    EXPECT_EQ(dlg.field(QStringLiteral("projectcode"))->text(), QStringLiteral("BJHY"));
    EXPECT_EQ(dlg.region()->currentText(), QStringLiteral("渝中区 500004"));
    EXPECT_EQ(dlg.field(QStringLiteral("startdate"))->text(), QStringLiteral("2020-03-01"));
    EXPECT_EQ(dlg.field(QStringLiteral("buildingarea"))->text(), QStringLiteral("12345.7"));
    EXPECT_FALSE(dlg.field(QStringLiteral("projectname"))->isEnabled());
    EXPECT_TRUE(dlg.field(QStringLiteral("buildingunitresp"))->isEnabled());

    auto answer = answerNextModal(QMessageBox::Ok);
    dlg.slotOk();
    EXPECT_EQ(dlg.lastMessage(), QStringLiteral("请检查所有工程信息是否有为空项!"));
    EXPECT_TRUE(platform.requests(QStringLiteral("project")).isEmpty());

    // Category 0 (none stored, none chosen) counts as empty.
    fillEditable(dlg);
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

TEST_F(ChongQingDialog, ASuccessfulUploadStoresWhatWasAcceptedAndCleansUp)
{
    platform.refuseProjects(2, "名称重复");
    const QString a = file(QStringLiteral("a.rvt"), "model a");
    const QString copy = file(QStringLiteral("copy.rvt"), "model a");
    ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{a, copy, m_dir.path() + QStringLiteral("/gone.rvt")}; });
    ChongQingDataDlg dlg;
    dlg.slotAddModel();
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=3")).count(), 1) << "same content once";
    dlg.slotAddSiteModel();
    EXPECT_EQ(attaches().createRecordList(QStringLiteral("attach_type=4")).count(), 0) << "already present as a model";
    const QString site = file(QStringLiteral("site.rvt"), "site");
    ChongQingDataDlg::setFileChooser([&](QWidget *) { return QStringList{site}; });
    dlg.slotAddSiteModel();
    // The file service refuses the site file's record: it stays pending.
    platform.setStatus(QString::fromLatin1(QCryptographicHash::hash("site", QCryptographicHash::Md5).toHex()), -1);

    fillEditable(dlg);
    dlg.category()->setCurrentIndex(4);
    dlg.region()->setCurrentIndex(6);
    auto answer = answerNextModal(QMessageBox::Ok);
    dlg.slotOk();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dlg.lastMessage().startsWith(QStringLiteral("上传成功!"))) << dlg.lastMessage().toStdString();
    EXPECT_TRUE(dlg.lastMessage().contains(QStringLiteral("1个"))) << dlg.lastMessage().toStdString();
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
