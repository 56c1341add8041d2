// Opens and saves a generated project of 200,000 records across its four
// models and compares the times with the table engine's own load and save
// of the same files, the two sides alternating. Prints the size, the times
// and the ratios (goal: at most 1.2); at 10^6 records the project opens in
// under 1 s.
//   bench_project [records]
#include <BenchTiming.h>
#include <ChangeLogSuspender.h>
#include <MirelProject.h>

#include <FileHelpers.h>
#include <Global.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVT.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The position in this list pairs a file with its slot in models: the timed load and save both
// walk indexes 0 to 3, so a change in its length has to reach the models array and both loops.
const char *const kFiles[] = {"MirelProjectTemplate.qvt", "CostData.qvt", "ConsultTemplate.qvt", "ZyvView.qvt"};

// Calls set with indexes 0 to count - 1 on records the table itself hands out, collects them in a
// list and appends that list in a single call, so the table grows once per fill and not once per
// record.
void fill(QVTTable table, int count, const std::function<void(QVTRecord &, int)> &set)
{
    QVTRecordList list = QVTRecordList::create();
    for (int i = 0; i < count; ++i) {
        QVTRecord r = table.newRecord();
        set(r, i);
        list.add(r);
    }
    table.append(list);
}

using benchtiming::timed;

} // namespace

// Returns 1 when the setup fails and 0 once the timings are printed, even if a goal is not met:
// the verdicts are in the output, not in the exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The tables keep their shares of the records at every size.
    const int total = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    // The product is taken in 64 bits, since 50000 * 1000000 does not fit an int. Division rounds
    // down, so slightly fewer records than total may be generated: 1001 gives 250 + 250 + 250 +
    // 125 + 125 = 1000.
    auto share = [total](int per200k) { return int(qint64(per200k) * total / 200000); };
    QTemporaryDir dir;
    // The closing slash matters, as "Template" is appended to this string directly.
    const QString programDir = dir.path() + QStringLiteral("/bin/");
    const QString templates = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Template"));
    QDir().mkpath(programDir);
    if (!GlobalUtils::copyDirectory(templates, programDir + QStringLiteral("Template"), true)) {
        std::fprintf(stderr, "no templates at %s\n", qPrintable(templates));
        return 1;
    }
    Singleton<Global>::instance()->appDir = programDir;
    const QString descriptor = MirelProject::createLocal(dir.path() + QStringLiteral("/WorkSpace"), QStringLiteral("big"));
    if (descriptor.isEmpty() || !MirelProject::openLocal(descriptor))
        return 1;
    MirelProject *p = MirelProject::instance();
    {
        // Lives for this block only, so it is gone again before the first save and the timed runs.
        ChangeLogSuspender quiet;
        // The five base counts, 50000 three times and 25000 twice, add up to the 200000 that share
        // divides by; a new table or another count has to keep that sum.
        fill(p->table(QStringLiteral("quillon")), share(50000), [](QVTRecord &r, int i) {
            r.setAsString(QStringLiteral("name"), QStringLiteral("动画 %1").arg(i));
            r.setAsInteger(QStringLiteral("order_no"), i);
            r.setAsString(QStringLiteral("animation"), QStringLiteral("{\"actions\":[%1]}").arg(i));
        });
        fill(p->table(QStringLiteral("schedule_edo")), share(50000), [](QVTRecord &r, int i) {
            // Widened before the multiplication: from i = 271182 on, i * 7919 would overflow an
            // int, which a total of about 1.1 million reaches.
            r.setAsUInt64(QStringLiteral("edo_id"), quint64(i) * 7919);
            r.setAsUInt64(QStringLiteral("floor_id"), quint64(i % 40));
            r.setAsString(QStringLiteral("edo_name"), QStringLiteral("柱-%1").arg(i));
        });
        fill(p->costTable(QStringLiteral("xbq_bqitem_edo_relation")), share(50000), [](QVTRecord &r, int i) {
            r.setAsUInt64(QStringLiteral("edo_id"), quint64(i));
            r.setAsFloat(QStringLiteral("bq_amount"), i * 1.25);
            r.setAsString(QStringLiteral("quantity_code"), QStringLiteral("TOTAL_WEIGHT"));
        });
        fill(p->consultTable(QStringLiteral("bqitem")), share(25000), [](QVTRecord &r, int i) {
            r.setAsString(QStringLiteral("code"), QString::number(100000 + i));
            r.setAsFloat(QStringLiteral("amount"), i * 0.5);
        });
        fill(p->zyvViewTable(QStringLiteral("quality_safety")), share(25000), [](QVTRecord &r, int i) {
            r.setAsString(QStringLiteral("name"), QStringLiteral("问题 %1").arg(i));
            r.setAsInteger(QStringLiteral("type"), i % 3);
        });
    }
    // Puts the generated records on disk before the loop, whose first step closes the project and
    // opens it again from its files.
    if (!p->save())
        return 1;
    const QString folder = QFileInfo(descriptor).absolutePath() + QLatin1Char('/');
    // The two sides take turns (project, engine, project, engine, ...) so
    // that both meet the same load of a shared machine: the ratio is the
    // median of the pairs' ratios, the times each side's median; the open is
    // judged on the first open of the process as well.
    const int runs = 7;
    // Declared outside the loop because one step loads the models, a later one saves them, and the
    // record count after the loop reads those of the last round.
    QVTModel models[4];
    std::vector<double> projectOpens, engineLoads, projectSaves, engineSaves, openRatios, saveRatios;
    for (int run = 0; run < runs; ++run) {
        // The close counts towards the project's time. A failed open aborts, as its time would
        // mean nothing.
        const double po = timed([&] {
            MirelProject::instance()->close();
            if (!MirelProject::openLocal(descriptor))
                std::abort();
        });
        const double el = timed([&] {
            for (int i = 0; i < 4; ++i) {
                models[i] = qvtEngine().createModel(true, EVLEngine());
                QVTModelPersistent(models[i]).loadFromFile(folder + QLatin1String(kFiles[i]), false, false);
            }
        });
        const double ps = timed([&] {
            if (!MirelProject::instance()->save())
                std::abort();
        });
        // Has to follow the engine load of the same round, which fills the models. It writes over
        // the files the project has just saved, so the next round opens what the engine wrote.
        const double es = timed([&] {
            for (int i = 0; i < 4; ++i)
                QVTModelPersistent(models[i]).saveToFile(folder + QLatin1String(kFiles[i]), true, false);
        });
        projectOpens.push_back(po);
        engineLoads.push_back(el);
        projectSaves.push_back(ps);
        engineSaves.push_back(es);
        // Paired by round, so the printed ratio can differ from the quotient of the printed
        // medians: opens of 100, 200, 300 ms against loads of 100, 100, 300 ms give ratios 1, 2, 1
        // with median 1, while the medians give 200 / 100 = 2.
        openRatios.push_back(po / el);
        saveRatios.push_back(ps / es);
    }
    // Counts the rows of every table in the loaded files, including any the templates bring along,
    // so it may differ from the generated number printed beside it.
    int records = 0;
    for (const QVTModel &m : models) {
        const QVTTables tables = m.databases(0).tables();
        for (int t = 0; t < tables.count(); ++t)
            records += tables.items(t).recordCount();
    }
    std::printf("size: %d records in 4 models (%d generated)\n", records, total);
    using benchtiming::median;
    const double projectOpen = median(projectOpens);
    // front() stands for the first round, so the vector has to stay in the order of the runs.
    std::printf("open: project %.1f ms (first %.1f ms), engine load %.1f ms, ratio %.2f (median of %d alternating pairs; "
                "goal <= 1.2: %s)\n",
                projectOpen, projectOpens.front(), median(engineLoads), median(openRatios), runs,
                benchtiming::verdict(median(openRatios) <= 1.2));
    std::printf("save: project %.1f ms, engine save %.1f ms, ratio %.2f (median of %d alternating pairs; goal <= 1.2: "
                "%s)\n",
                median(projectSaves), median(engineSaves), median(saveRatios), runs,
                benchtiming::verdict(median(saveRatios) <= 1.2));
    // The limit does not grow with the size: 2000000 records are held to the same 1000 ms.
    if (total >= 1000000)
        std::printf("open at %d generated records: first %.0f ms (goal < 1000 ms: %s), median %.0f ms (%s)\n", total,
                    projectOpens.front(), benchtiming::verdict(projectOpens.front() < 1000), projectOpen,
                    benchtiming::verdict(projectOpen < 1000));
    MirelProject::instance()->close();
    return 0;
}
