// The material submission against the loopback cloud: CSV files, the ZIP
// archive, the import service and the messages the user sees.
#include "CloudTestServer.h"
#include "MaterialFixture.h"

#include <Global.h>
#include <KRVException.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <MessageBoxes.h>
#include <NetworkDataServer.h>
#include <SyncMaterial.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using testsupport::CloudTestServer;
using testsupport::LoopbackHttpServer;

// Runs a command-line tool and returns its standard output as UTF-8, waiting up to 60 seconds.
// Error output is not returned, and a program that cannot start gives an empty string, which the
// comparisons in the tests then reject.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Kept in sorted order because the tests compare it directly with sorted listings. With the
// extension added, '.' comes before 'S', so materialDimension.csv still precedes
// materialDimensionSegment.csv.
const QStringList kTables{"barMaterialDimension", "barMaterialDimensionSegment", "barMaterialQuantity",
                          "barMaterialQuantitySegment", "materialDimension", "materialDimensionSegment",
                          "materialQuantity", "materialQuantitySegment"};

// Adds the loopback cloud and the project's identity to the material tables. GoogleTest builds a
// new fixture object for each test, so the cloud's request log and canned replies start afresh,
// which the checks for zero requests rely on.
class MaterialSubmissionTest : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer material-token");
        // The ids set here return as the last three columns of the rebar quantity file: 9001, 7
        // and 7.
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
    // These two paths repeat the layout that SyncMaterial uses below its data root, which SetUp
    // points at a folder in the temporary directory; they must follow any change there.
    QString csvFolder() const { return dir.file(QStringLiteral("data/temp/ProjectInfo")); }
    QString archive() const { return dir.file(QStringLiteral("data/temp/MaterialZip/Material.zip")); }

    CloudTestServer cloud;
};

TEST_F(MaterialSubmissionTest, TheTablesReachTheImportServiceWhole)
{
    // walls on two floors; the volumes per floor are the store's
    const QMap<quint64, QList<std::pair<quint64, double>>> walls{{1, {{10, 2.25}, {11, 3.5}}}, {2, {{20, 1.125}}}};
    // Floor 1 gets 2.25 + 3.5 = 5.75 and floor 2 gets 1.125, the two sums expected from the CSV
    // files below.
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
    // The submission has to clear the folder too: the listing afterwards must hold the eight
    // tables and no old.csv.
    QFile stale(csvFolder() + QStringLiteral("/old.csv"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Goes with the three status requests counted below, so the two numbers change together.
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
    // The order of entries in the archive does not matter, so the names are sorted before they are
    // compared.
    entries.sort();
    EXPECT_EQ(entries, expected);

    // the service loaded every file; volumes per floor summed by sqlite3 equal the store's
    EXPECT_EQ(cloud.importedFiles(), expected);
    // sqlite3 imports both files into tables that do not exist yet in an in-memory database, so
    // the header line gives the column names. Each quantity finds its floor through its dimension
    // row, and SUM turns the imported text into numbers.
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
    // The column is found by its header name. The single bar was stored with count 2 and
    // multiplier 1.
    EXPECT_EQ(bars.at(1).at(bars.at(0).indexOf("join_int")), QStringLiteral("2.000000000"));
    EXPECT_EQ(bars.at(1).mid(bars.at(1).size() - 3), (QStringList{"9001", "7", "7"}));
}

// commitMaterialData returns true even when the service refuses the import, so lastMessage alone
// tells the outcome. The service's own text follows the failure line in each case.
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
        // Without a canned reply the upload goes through, and status code 9 makes the failure. The
        // canned cases fail at the upload: code 5 is an error, and code 0 with data false shows
        // that a zero code alone does not count as success.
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
    // The CSV folder and the archive folder both lie below data/temp, so with a plain file of that
    // name neither can be made.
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
        // Thrown from inside the table lookup. The text of a KRVException is appended to the
        // message, while that of the other exception is left out, so "out of range" does not show.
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
        // False here, unlike the failures reported by the service: the computation stopped before
        // an archive was made.
        EXPECT_FALSE(material.commitMaterialData());
        EXPECT_EQ(material.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_FALSE(QFile::exists(archive()));
    }
    EXPECT_EQ(cloud.http().requests().size(), 0);
}

// Per floor: "<floor>=<sum>" lines of sqlite3 into numbers.
QMap<QString, double> sums(const QString &lines)
{
    // "1=5.750000" becomes key 1 with the value 5.75. Empty text gives an empty map.
    QMap<QString, double> out;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toDouble());
    return out;
}

void expectSameSums(const QMap<QString, double> &got, const QMap<QString, double> &expected)
{
    // Comparing the keys catches a floor missing on either side. The tolerance is one millionth of
    // the expected sum but at least 1e-6: a sum of 250 allows 0.00025, and 0.2 allows 0.000001.
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_NEAR(got.value(it.key()), it.value(), 1e-6 * std::max(1.0, it.value())) << "floor " << it.key().toStdString();
}

TEST_F(MaterialSubmissionTest, TheSampleBuildingReachesTheImportServiceWhole)
{
    // the project's node model is the sample building as packed at build time
    Global *g = Singleton<Global>::instance();
    const QString savedFolder = g->projectAppDir;
    g->projectAppDir = dir.file(QStringLiteral("project")) + QLatin1Char('/');
    // The folder name 100001 must equal the translate_file_id of the row added below. This local
    // store is a path and hides the fixture's database member of the same name.
    const QString store = g->projectAppDir + QStringLiteral("NodeModel/100001/property/velotrand.db");
    QDir().mkpath(QFileInfo(store).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLE_PACKAGE "/property/velotrand.db"), store));
    row("node_model_file", {{"translate_file_id", "100001"}});
    // the project's floors and summable codes
    t("floor").clear();
    {
        // The enclosing block destroys the queries and the handle before removeDatabase is called,
        // as Qt requires that nothing still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        QSqlQuery floors(QStringLiteral("SELECT id, name, building_id FROM floor"), db);
        while (floors.next())
            row("floor", {{"name", floors.value(1)}, {"building_id", floors.value(2)}}, floors.value(0).toULongLong());
        // volumes count in full on each floor and are shared out by the segments
        QSqlQuery types(QStringLiteral("SELECT id FROM element_type"), db);
        while (types.next())
            row("element_type_quantity", {{"element_type_id", types.value(0)}, {"code", "TJ"}, {"is_enable_sum", true}});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    // the program's own element manager reads the elements from the package
    const CommonServices::TableLookup tables = [d = db](const QString &n) { return d.findTable(n); };
    MirelProject::instance(); // its services first; the fixture's tables stand in for the project's
    CommonServices::setTableLookup(tables);
    // The fixture's manager goes before the program's own one takes its place; the assertion
    // checks that EdoManager::instance() now yields the latter.
    manager.reset();
    EdoManager *program = MirelEdoManager::instance();
    ASSERT_EQ(EdoManager::instance(), program);
    // Its destructor also runs when an ASSERT leaves the test early, and before TearDown. It
    // releases the program's manager and puts the project folder back for later tests.
    struct Restore
    {
        Global *g;
        QString folder;
        ~Restore()
        {
            MirelEdoManager::release();
            g->projectAppDir = folder;
        }
    } restore{g, savedFolder};
    cloud.setImportStatus(1);

    SyncMaterial material;
    EXPECT_TRUE(material.commitMaterialData());
    EXPECT_EQ(material.lastMessage(), QStringLiteral("提交成功"));
    int elements = 0, slices = 0;
    for (const EdoManager::FloorEdos &floor : program->getAllEdo())
        for (const Edo *e : floor)
            (e->isSlice() ? slices : elements) += 1;
    EXPECT_GT(elements, 0);
    EXPECT_GT(slices, 0); // some slabs lie in two segments
    QStringList expected;
    for (const QString &name : kTables)
        expected << name + QStringLiteral(".csv");
    EXPECT_EQ(QDir(csvFolder()).entryList(QDir::Files, QDir::Name), expected);

    // 7z lists the eight entries
    int code = -1;
    const QString listing = run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive()}, &code);
    EXPECT_EQ(code, 0);
    QStringList entries;
    // 7z also prints a Path line for the archive itself, which ends in .zip and is dropped by the
    // second condition. mid(7) cuts off "Path = ".
    for (const QString &line : listing.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Path = ")) && line.endsWith(QStringLiteral(".csv")))
            entries << line.mid(7).trimmed();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(cloud.importedFiles(), expected);

    // per floor, sqlite3 sums the CSV files (the volume rows: unit m3) to the store's volumes and rebar weights
    auto csvSums = [this](const char *dimension, const char *quantity, const char *key, const char *value,
                          const char *where) {
        // Markers %1 to %3 of the query are filled in one call, and %.9f stays as it is because a
        // marker needs a digit right after the percent sign. The rows need no ordering, as sums
        // puts them in a map.
        const QStringList args{QStringLiteral(":memory:"),
                               QStringLiteral("-cmd"), QStringLiteral(".import --csv %1/%2.csv d").arg(csvFolder(), QLatin1String(dimension)),
                               QStringLiteral("-cmd"), QStringLiteral(".import --csv %1/%2.csv q").arg(csvFolder(), QLatin1String(quantity)),
                               QStringLiteral("SELECT d.floor_id || '=' || printf('%.9f', SUM(q.%1)) FROM q JOIN d ON q.%2 = d.id"
                                              " %3 GROUP BY d.floor_id").arg(QLatin1String(value), QLatin1String(key), QLatin1String(where))};
        return sums(run(QStringLiteral("sqlite3"), args));
    };
    // Queries the package's database directly with sqlite3, so the expected sums do not pass
    // through the program's own reading.
    auto storeSums = [&store](const char *sql) { return sums(run(QStringLiteral("sqlite3"), {store, QLatin1String(sql)})); };
    const QMap<QString, double> volumes = storeSums(
        "SELECT e.floor_id || '=' || printf('%.9f', SUM(q.value)) FROM edo_quantity q JOIN edo e ON e.id = q.edo_id"
        " WHERE q.code = 'TJ' GROUP BY e.floor_id");
    // Two empty maps would compare as equal, so an empty expectation has to stop the test.
    ASSERT_FALSE(volumes.isEmpty());
    expectSameSums(csvSums("materialDimension", "materialQuantity", "material_dimension_id", "quantity",
                           "WHERE q.unit = 'm3'"),
                   volumes);
    // An element lying in two segments is shared out between them, so the shares must add up to
    // the same floor total, with nothing lost or counted twice.
    expectSameSums(csvSums("materialDimensionSegment", "materialQuantitySegment", "material_dimension_segment_id",
                           "quantity", "WHERE q.unit = 'm3'"),
                   volumes);
    const QMap<QString, double> weights = storeSums(
        "SELECT e.floor_id || '=' || printf('%.9f', SUM(b.weight)) FROM edo_bar_quantity b JOIN edo e ON e.id = b.edo_id"
        " GROUP BY e.floor_id");
    ASSERT_FALSE(weights.isEmpty());
    expectSameSums(csvSums("barMaterialDimension", "barMaterialQuantity", "bar_material_dimension_id", "weight", ""),
                   weights);

    // the wall grades and the curtain wall's glass reach the service
    const QList<QStringList> rows = cloud.importedCsv(QStringLiteral("materialQuantity.csv"));
    ASSERT_GT(rows.size(), 1);
    const int gradeColumn = rows.at(0).indexOf(QStringLiteral("spec"));
    const int materialColumn = rows.at(0).indexOf(QStringLiteral("material"));
    ASSERT_GE(gradeColumn, 0);
    ASSERT_GE(materialColumn, 0);
    // Collects pairs of material and spec from the data rows, with the header skipped. Each wanted
    // pair must be present; further pairs are allowed.
    QSet<QString> grades;
    for (const QStringList &r : rows.mid(1))
        grades << r.value(materialColumn) + QLatin1Char('|') + r.value(gradeColumn);
    for (const char *wanted : {"加气混凝土砌块|混合砂浆-M5", "现浇混凝土|商品混凝土-C40", "中空玻璃|6+12A+6"})
        EXPECT_TRUE(grades.contains(QString::fromUtf8(wanted))) << wanted;
}

} // namespace
