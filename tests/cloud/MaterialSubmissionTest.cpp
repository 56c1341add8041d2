// The material submission against the loopback cloud: CSV files, the ZIP
// archive, the import service and the messages the user sees.
#include "CloudTestServer.h"
#include "MaterialFixture.h"

#include <Global.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <NetworkDataServer.h>
#include <SyncMaterial.h>

#include <QDir>
#include <QProcess>

#include <functional>
#include <stdexcept>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QStringList kTables{"barMaterialDimension", "barMaterialDimensionSegment", "barMaterialQuantity",
                          "barMaterialQuantitySegment", "materialDimension", "materialDimensionSegment",
                          "materialQuantity", "materialQuantitySegment"};

class MaterialSubmissionTest : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer material-token");
        g->tenantID = QStringLiteral("7");
        g->orgId = 7;
        g->projectId = 9001;
        cloud.setCredentials(g->token, g->tenantID);
        NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
        g->collaborationService = cloud.collaborationBase(); // the host may carry the authorization
        NetworkDataServer::setTransferTimeoutMs(5000);
        NetworkDataServer::setPollIntervalMs(10);
        setMessageBoxesUnattended(true);
        SyncMaterial::setDataRoot(dir.file(QStringLiteral("data")));
        row("floor", {{"name", "1F"}, {"building_id", 5}}, 1);
        row("floor", {{"name", "2F"}, {"building_id", 5}}, 2);
    }
    void TearDown() override
    {
        SyncMaterial::setDataRoot(QString());
        NetworkDataServer::setServiceBases(QString(), QString());
        MaterialFixture::TearDown();
    }
    QString csvFolder() const { return dir.file(QStringLiteral("data/temp/ProjectInfo")); }
    QString archive() const { return dir.file(QStringLiteral("data/temp/MaterialZip/Material.zip")); }

    CloudTestServer cloud;
};

TEST_F(MaterialSubmissionTest, TheTablesReachTheImportServiceWhole)
{
    // walls on two floors; the volumes per floor are the store's
    const QMap<quint64, QList<std::pair<quint64, double>>> walls{{1, {{10, 2.25}, {11, 3.5}}}, {2, {{20, 1.125}}}};
    for (auto f = walls.cbegin(); f != walls.cend(); ++f)
        for (const auto &w : f.value()) {
            edo(w.first, f.key(), 1000);
            quantity(w.first, "TJ", "体积", "m3", w.second);
        }
    edo(30, 1, 2001, 2);
    bar(30, 1, "HRB400", 2, 12.0, 1.0, 0, 1, 5, 3.0);
    load();
    // a file of an earlier run never reaches the archive
    QDir().mkpath(csvFolder());
    QFile stale(csvFolder() + QStringLiteral("/old.csv"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    cloud.setImportStatus(2);

    SyncMaterial material;
    EXPECT_TRUE(material.commitMaterialData());
    EXPECT_EQ(material.lastMessage(), QStringLiteral("提交成功"));
    QStringList written = QDir(csvFolder()).entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString &t : kTables)
        expected << t + QStringLiteral(".csv");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(cloud.http().count(QStringLiteral("/mirel/departments/7/commonApi/csv/file/import/status")), 3);

    // 7z tests the archive and lists the eight entries
    int code = -1;
    run(QStringLiteral("7z"), {QStringLiteral("t"), archive()}, &code);
    EXPECT_EQ(code, 0);
    const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive()});
    QStringList entries = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.sort();
    EXPECT_EQ(entries, expected);

    // the service loaded every file; volumes per floor summed by sqlite3 equal the store's
    EXPECT_EQ(cloud.importedFiles(), expected);
    const QStringList args{QStringLiteral(":memory:"),
                           QStringLiteral("-cmd"), QStringLiteral(".import --csv %1/materialDimension.csv d").arg(csvFolder()),
                           QStringLiteral("-cmd"), QStringLiteral(".import --csv %1/materialQuantity.csv q").arg(csvFolder()),
                           QStringLiteral("SELECT d.floor_id || '=' || printf('%.6f', SUM(q.quantity)) FROM q JOIN d"
                                          " ON q.material_dimension_id = d.id GROUP BY d.floor_id ORDER BY d.floor_id")};
    const QString sums = run(QStringLiteral("sqlite3"), args);
    EXPECT_EQ(sums, QStringLiteral("1=5.750000\n2=1.125000\n"));
    const QList<QStringList> bars = cloud.importedCsv(QStringLiteral("barMaterialQuantity.csv"));
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars.at(0).mid(bars.at(0).size() - 3), (QStringList{"project_id", "org_id", "tenant_id"}));
    EXPECT_EQ(bars.at(1).at(bars.at(0).indexOf("join_int")), QStringLiteral("2.000000000"));
    EXPECT_EQ(bars.at(1).mid(bars.at(1).size() - 3), (QStringList{"9001", "7", "7"}));
}

TEST_F(MaterialSubmissionTest, FailuresAreReportedNeverAsSuccess)
{
    const QString importTarget = QStringLiteral("/mirel/departments/7/commonApi/file/import");
    struct
    {
        const char *name;
        int uploadCode; // -1: no canned reply
        bool uploadData;
        int statusCode;
        const char *message;
    } cases[] = {
        {"failed import", -1, false, 9, "提交失败\nbad rows"}, // first: later cases override the route
        {"refused upload", 5, false, 0, "提交失败\nquota exceeded"},
        {"upload not accepted", 0, false, 0, "提交失败\nquota exceeded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.uploadCode >= 0)
            cloud.http().setJson(importTarget, QStringLiteral(R"({"code":%1,"message":"quota exceeded","data":%2})")
                                                    .arg(c.uploadCode)
                                                    .arg(c.uploadData ? "true" : "false")
                                                    .toUtf8());
        cloud.setImportStatus(1, c.statusCode, QStringLiteral("bad rows"));
        SyncMaterial material;
        EXPECT_TRUE(material.commitMaterialData());
        EXPECT_EQ(material.lastMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(MaterialSubmissionTest, AFolderThatCannotBeMadeFailsTheSubmission)
{
    QDir().mkpath(dir.file(QStringLiteral("data")));
    QFile blocker(dir.file(QStringLiteral("data/temp")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();
    SyncMaterial material;
    EXPECT_FALSE(material.submitMaterialData());
    EXPECT_TRUE(material.lastMessage().startsWith(QStringLiteral("提交失败\n"))) << material.lastMessage().toStdString();
    EXPECT_EQ(cloud.http().requests().size(), 0);
}

TEST_F(MaterialSubmissionTest, AComputationThatFailsIsReportedAndNothingTravels)
{
    // a project table that cannot be read stops the computation before any upload
    struct
    {
        const char *name;
        std::function<void()> fail;
        const char *message;
    } cases[] = {
        {"table engine error", [] { throw KRVException(QStringLiteral("Cannot read model file \"floor\""), KRVException::File); },
         "Sync ScheduleCost failed:Cannot read model file \"floor\""},
        {"other error", [] { throw std::runtime_error("out of range"); }, "Sync ScheduleCost failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fail = c.fail;
        CommonServices::setTableLookup([fail](const QString &) -> QVTTable {
            fail();
            return QVTTable();
        });
        SyncMaterial material;
        EXPECT_FALSE(material.commitMaterialData());
        EXPECT_EQ(material.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_FALSE(QFile::exists(archive()));
    }
    EXPECT_EQ(cloud.http().requests().size(), 0);
}

} // namespace
