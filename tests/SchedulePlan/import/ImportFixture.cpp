/*
 * Puts a test project in reach of the schedule importers and reads the outcome back from its
 * tables. A test calls registerServer() before it imports; from then on the servers built by the
 * registered factory answer from one PlanServerState and write into it, while the test keeps a
 * pointer to the same object. Teardown withdraws the factory, so a test that registers none runs
 * without a server. For project files, floorsPlan() composes a TaskJuggler text, runTj3() turns it
 * into Project XML, and installBridge() copies the library into the program folder.
 */
#include "ImportFixture.h"

#include <KRVException.h>
#include <MSProjectLibrary.h>
#include <MirelProject.h>
#include <QVTRecordList.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace {
// Holds no data of its own, only a share of the state, so what an importer told it can still be
// checked after the server object is gone.
class StandInServer : public INetworkPlanServer
{
public:
    explicit StandInServer(std::shared_ptr<PlanServerState> s) : m_s(std::move(s)) {}
    long openPlan(const QString &path) override
    {
        m_s->opened << path;
        return m_s->openResult;
    }
    void jobs(QString *json) override
    {
        // Both throws come before the text is written, so the caller's string is left untouched;
        // with both flags set, the runtime_error is the one thrown.
        if (m_s->throwOnJobs)
            throw std::runtime_error("server failure");
        if (m_s->throwEngineError)
            throw KRVException(QStringLiteral("engine failure"));
        *json = m_s->jobs;
    }
    void holidays(QString *json) override { *json = m_s->holidays; }
    // operator[] creates a missing entry as a pair of zeros, so a job given only a start reads
    // back with 0 as its finish.
    void setRealStart(int jobId, quint32 seconds, long *) override { m_s->realDates[jobId].first = seconds; }
    void setRealFinish(int jobId, quint32 seconds, long *) override { m_s->realDates[jobId].second = seconds; }
    void sendFilePath(const QString &) override {}
    void commitRealDates(bool, int, int, bool) override { ++m_s->commits; }
    void afterImport(int) override { ++m_s->afterImportCalls; }

private:
    std::shared_ptr<PlanServerState> m_s;
};
} // namespace

void ImportFixture::SetUp()
{
    Sim4DFixture::SetUp();
}

void ImportFixture::TearDown()
{
    // The registration outlives a fixture object, so it is emptied here; otherwise the next test
    // would find a server it did not register.
    netplan::registerServerClass({});
    Sim4DFixture::TearDown();
}

std::shared_ptr<PlanServerState> ImportFixture::registerServer()
{
    auto state = std::make_shared<PlanServerState>();
    // The factory captures the shared pointer by value: a new server per call, but one common
    // record, so counts add up over several imports in a test.
    netplan::registerServerClass([state] { return std::make_unique<StandInServer>(state); });
    return state;
}

void installProjectBridge(const QString &programFolder)
{
    const QString target = programFolder + MSProjectLibrary::fileName();
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BRIDGE_FILE), target));
}

QByteArray floorsPlan(bool withHandover, const QByteArray &now)
{
    QByteArray tjp = "project floors \"Floors\" 2024-03-01 +6m {\n  timezone \"Asia/Shanghai\"\n";
    if (!now.isEmpty())
        tjp += "  now " + now + "\n";
    tjp += "}\ntask building \"主体\" {\n";
    // Storeys are chained by "!f<n-1>", where "!" goes one level up to the siblings: f3 depends on
    // !f2, f1 on nothing. With 4d of frame and 2d of walls each, the ten storeys take 60 days,
    // well inside the project's 6m.
    for (int s = 1; s <= 10; ++s) {
        const QByteArray f = "f" + QByteArray::number(s);
        tjp += "  task " + f + " \"" + QByteArray::number(s) + "F\" {\n";
        if (s > 1)
            tjp += "    depends !f" + QByteArray::number(s - 1) + "\n";
        tjp += "    task frame \"结构\" { duration 4d }\n    task walls \"砌体\" { depends !frame duration 2d }\n  }\n";
    }
    tjp += "  task top \"封顶\" { depends !f10 milestone }\n}\n";
    // This task lies outside building, so it names its predecessor by the full path building.top.
    if (withHandover)
        tjp += "task handover \"移交\" { depends building.top duration 1d }\n";
    tjp += "export \"floors\" {\n  formats mspxml\n}\n";
    return tjp;
}

QString runTj3(const QByteArray &tjp, const QString &folder)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/floors.tjp"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tjp);
    // Closed before the process starts, so that tj3 reads the complete text from disk.
    f.close();
    QProcess tj3;
    tj3.setWorkingDirectory(folder);
    tj3.start(QStringLiteral("tj3"), {QStringLiteral("--silent"), QStringLiteral("--no-color"), QStringLiteral("floors.tjp")});
    // EXPECT is used throughout because ASSERT cannot be used in a function that returns a value;
    // the path is returned even after a failure. The limit is two minutes.
    EXPECT_TRUE(tj3.waitForFinished(120000)) << "tj3 (scripts/install-deps.sh) did not run";
    EXPECT_EQ(tj3.exitCode(), 0) << tj3.readAllStandardError().constData();
    const QString xml = folder + QStringLiteral("/floors.xml");
    EXPECT_TRUE(QFile::exists(xml));
    return xml;
}

void ImportFixture::installBridge()
{
    installProjectBridge(programFolder());
}

QVTRecord ImportFixture::task(const QString &name, const QVariantMap &more)
{
    QVariantMap v{{"schedule_type", 0}, {"name", name}};
    // Inserted after the defaults, so an entry in more can replace schedule_type or name.
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    return appendRow(table(QStringLiteral("schedule")), v);
}

QStringList ImportFixture::column(const QString &field, const QString &tableName, const QString &filter)
{
    QStringList out;
    const QVTRecordList rows = table(tableName).createRecordList(filter);
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.items(i);
        // Schedule rows are keyed by name, rows of other tables by record id; an empty field
        // leaves nothing after the sign, as in "floor=".
        const QString key = tableName == QLatin1String("schedule") ? r.asString(QStringLiteral("name"))
                                                                   : QString::number(r.id64());
        out << key + QLatin1Char('=') + r.asString(field);
    }
    return out;
}

QVTRecord ImportFixture::byName(const QString &name)
{
    // No filter on schedule_type here, unlike column(): tasks of other schedule types are found
    // too.
    return table(QStringLiteral("schedule")).locate(QStringLiteral("name"), name);
}

QString ImportFixture::write(const QString &name, const QByteArray &content)
{
    return m_dir.write(QStringLiteral("plans/") + name, content);
}

void ImportFixture::setStoredFileName(const QString &name)
{
    table(QStringLiteral("schedule_option")).records(0).setAsString(QStringLiteral("schedule_file_name"), name);
}

QString ImportFixture::storedFileName()
{
    return table(QStringLiteral("schedule_option")).records(0).asString(QStringLiteral("schedule_file_name"));
}
