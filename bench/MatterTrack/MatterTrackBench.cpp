// The expand-value check over 2*10^5 values (date, number and text columns,
// 20 % invalid) against a hand loop applying the same parsers to the same
// texts in a std::vector and writing the same cells (goals: 0.5 s and
// 1.5x); the member search over 2,000 members against a loop of
// QString::contains over the names (goal: 0.5x), and its index build (goal:
// 200 ms). Each side runs several times, alternating; the best times count.
#include <ChangeLogSuspender.h>
#include <ExpandValues.h>
#include <MemberSearchIndex.h>
#include <MirelProject.h>

#include <FileHelpers.h>
#include <Global.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVT.h>
#include <QVTRecordList.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kValues = 200000;
constexpr int kMembers = 2000;
constexpr int kRuns = 3;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

QString valueFor(int i, int type)
{
    const bool bad = i % 5 == 0;
    if (type == 2)
        return bad ? QStringLiteral("2024-13-45") : QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    if (type == 3)
        return bad ? QStringLiteral("abc") : QString::number(i * 0.5);
    return bad ? QStringLiteral("2024-13-45") : QStringLiteral("text %1").arg(i);
}

void benchExpandValues()
{
    QVTTable columns = table("matter_track_expand_column");
    QVTTable data = table("matter_track_detail_expand_data");
    QVector<quint64> columnIds;
    for (int type : {2, 3, 1}) {
        QVTRecord c = columns.newRecord();
        c.setAsInteger(QStringLiteral("type"), type);
        columns.append(c);
        columnIds.append(c.id64());
    }
    std::vector<QString> texts(kValues);
    std::vector<int> types(kValues);
    double best = 1e9, bestLoop = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        {
            ChangeLogSuspender quiet;
            data.model().batchRemoveRecord(data.createRecordList(QString()));
            for (int i = 0; i < kValues; ++i) {
                QVTRecord r = data.newRecord();
                r.setAsUInt64(QStringLiteral("expand_column_id"), columnIds[i % 3]);
                texts[size_t(i)] = valueFor(i, i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 1);
                types[size_t(i)] = i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 1;
                r.setAsString(QStringLiteral("value"), texts[size_t(i)]);
                data.append(r);
            }
        }
        QElapsedTimer t;
        t.start();
        const int cleared = ExpandValues::clearInvalid(data);
        best = std::min(best, t.nsecsElapsed() / 1e9);

        std::vector<QString> cells = texts;
        t.restart();
        int loopCleared = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (!ExpandValues::fits(types[i], cells[i])) {
                cells[i] = QString();
                ++loopCleared;
            }
        bestLoop = std::min(bestLoop, t.nsecsElapsed() / 1e9);
        if (cleared != loopCleared)
            std::printf("mismatch: %d vs %d cleared\n", cleared, loopCleared);
    }
    std::printf("expand-value check of %d values: %.3f s (goal 0.5 s), hand loop %.3f s, ratio %.2f (goal 1.5)\n",
                kValues, best, bestLoop, best / bestLoop);
}

void benchMemberSearch()
{
    QVTTable members = table("project_member");
    QRandomGenerator random(79);
    const QString letters = QStringLiteral("张王李赵陈刘杨黄周吴徐孙马朱胡郭何林高罗abcdefgh");
    QStringList names;
    for (int i = 0; i < kMembers; ++i) {
        const int len = 2 + int(random.bounded(11));
        QString name;
        for (int k = 0; k < len; ++k)
            name.append(letters.at(int(random.bounded(letters.size()))));
        names.append(name);
        QVTRecord r = members.newRecord();
        r.setAsString(QStringLiteral("name"), name);
        r.setAsString(QStringLiteral("user_cloud_id"), QStringLiteral("u%1").arg(i));
        r.setAsBoolean(QStringLiteral("is_delete"), false);
        members.append(r);
    }
    const QStringList keys{QStringLiteral("张"), QStringLiteral("李赵"), QStringLiteral("ab"), QStringLiteral("无"),
                           QStringLiteral("陈刘杨")};
    double bestBuild = 1e9, bestFind = 1e9, bestLoop = 1e9;
    MemberSearchIndex index;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        index.rebuild();
        bestBuild = std::min(bestBuild, t.nsecsElapsed() / 1e9);
        size_t found = 0, loopFound = 0;
        t.restart();
        for (int rep = 0; rep < 200; ++rep)
            for (const QString &k : keys)
                found += size_t(index.find(k).size());
        bestFind = std::min(bestFind, t.nsecsElapsed() / 1e9);
        t.restart();
        for (int rep = 0; rep < 200; ++rep)
            for (const QString &k : keys)
                for (const QString &n : qAsConst(names))
                    loopFound += n.contains(k) ? 1 : 0;
        bestLoop = std::min(bestLoop, t.nsecsElapsed() / 1e9);
        if (found != loopFound)
            std::printf("mismatch: %zu vs %zu found\n", found, loopFound);
    }
    std::printf("member index build of %d members: %.1f ms (goal 200 ms)\n", kMembers, bestBuild * 1e3);
    std::printf("member lookup: %.3f ms per 1000, contains loop %.3f ms per 1000, ratio %.3f (goal 0.5)\n",
                bestFind * 1e3, bestLoop * 1e3, bestFind / bestLoop);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString programDir = dir.path() + QStringLiteral("/bin/");
    const QString templates = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Template"));
    QDir().mkpath(programDir);
    if (!GlobalUtils::copyDirectory(templates, programDir + QStringLiteral("Template"), true)) {
        std::fprintf(stderr, "no templates at %s\n", qPrintable(templates));
        return 1;
    }
    Singleton<Global>::instance()->appDir = programDir;
    const QString descriptor = MirelProject::createLocal(dir.path() + QStringLiteral("/WorkSpace"), QStringLiteral("track"));
    if (descriptor.isEmpty() || !MirelProject::openLocal(descriptor))
        return 1;
    benchExpandValues();
    benchMemberSearch();
    MirelProject::instance()->close();
    return 0;
}
