// The regional data dialog's first screen on a project with 2,000
// attachments and 500 flow segments: construction, show and the first
// paint of the dialog, less the refresh from the collaboration service,
// which is timed alone on the same project (goal: <= 200 ms).
#include "BenchProject.h"
#include "BenchTiming.h"

#include <ChongQingDataDlg.h>
#include <ContextMenuTableView.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVT.h>
#include <SyncChongQingData.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

QVTTable projectTable(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// The platform's base record of the project (not in the template).
void addProjectRecord()
{
    // The mode switch brackets only the schema change: a missing table is built in design mode,
    // and the model is back in normal mode before the record is appended.
    QVTModel model = MirelProject::instance()->mainModel();
    QVTTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("project"));
    if (table.isNull()) {
        model.setMode(qmDesign);
        QVTDatabase db = model.findDatabase(QStringLiteral("DB"));
        table = db.tables().New(qtkNormal);
        table.setName(QStringLiteral("project"));
        auto add = [&](int kind, const char *name, int type) {
            QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
            f.setFieldName(QLatin1String(name));
            f.setDataType(type);
        };
        add(qfkPrimaryKey, "id", qdtUInt64);
        // These seven fields share the string type. The record below fills the first three and the
        // area, and leaves the four company fields unset.
        for (const char *name : {"city", "location", "contract_start_date", "investor_company", "supervision_company",
                                 "construction_company", "design_company"})
            add(qfkData, name, qdtString);
        add(qfkData, "area", qdtFloat);
        db.tables().add(table);
        model.setMode(qmNormal);
    }
    // Appended whether or not the table already existed, with the fixed ID 1, so this function is
    // meant to run once per project.
    QVTRecord r = table.newRecord();
    r.setID64(1);
    r.setAsString(QStringLiteral("city"), QStringLiteral("重庆市渝中区"));
    r.setAsString(QStringLiteral("location"), QStringLiteral("解放碑1号"));
    r.setAsString(QStringLiteral("contract_start_date"), QStringLiteral("2020-03-01 08:00:00"));
    r.setAsFloat(QStringLiteral("area"), 12345.678);
    table.append(r);
}

// Only the regional row is guarded by an empty-table check. Attachments and segments are appended
// on every call with the same IDs, so call this once on a fresh project.
void fillRows()
{
    QVTTable regional = projectTable("chongqing_project");
    if (regional.recordCount() == 0) {
        QVTRecord r = regional.newRecord();
        r.setAsString(QStringLiteral("projectname"), QStringLiteral("滨江花园"));
        r.setAsInteger(QStringLiteral("zyvprojecttype"), 1);
        regional.append(r);
    }
    QVTTable attaches = projectTable("chongqing_special_attach");
    // Rows are collected first and handed to the table in one append instead of 2,000 separate
    // ones.
    QVTRecordList rows = QVTRecordList::create();
    for (int i = 0; i < 2000; ++i) {
        QVTRecord r = attaches.newRecord();
        r.setID64(quint64(100000 + i));
        // The type cycles through 1 to 4 while zy_type below cycles through 1 to 3, so all 12
        // pairs occur: i = 5 gives types 2 and 3.
        r.setAsInteger(QStringLiteral("attach_type"), 1 + i % 4);
        r.setAsString(QStringLiteral("file_id"), QStringLiteral("f%1").arg(i));
        r.setAsString(QStringLiteral("file_name"), QStringLiteral("附件%1.pdf").arg(i));
        r.setAsString(QStringLiteral("url"), QStringLiteral("http://127.0.0.1/files/%1").arg(i));
        r.setAsInteger(QStringLiteral("zy_type"), 1 + i % 3);
        rows.add(r);
    }
    attaches.append(rows);
    QVTTable segments = projectTable("chongqing_schedule_segment");
    QVTRecordList segs = QVTRecordList::create();
    for (int i = 0; i < 500; ++i) {
        QVTRecord r = segments.newRecord();
        // Starts above the attachments' range of 100000 to 101999, so the two sets of IDs never
        // overlap.
        r.setID64(quint64(200000 + i));
        // Ten segments to a floor, 50 floors in all: i = 37 becomes floor 4, segment 8.
        r.setAsString(QStringLiteral("name"), QStringLiteral("%1层 流水段%2").arg(1 + i / 10).arg(1 + i % 10));
        r.setAsInteger(QStringLiteral("work_state"), i % 3);
        r.setAsInteger(QStringLiteral("zy_type"), 1 + i % 3);
        segs.add(r);
    }
    segments.append(segs);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin on construction; with
    // this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("bench"));
    if (!project.isOpen())
        return 1;
    // The same text as the projectname that fillRows writes to the regional row.
    Singleton<Global>::instance()->projectName = QStringLiteral("滨江花园");
    addProjectRecord();
    fillRows();

    // The rows the dialog's grids show, as a check that the bench sees them.
    int shown = 0;
    {
        // Built and destroyed before the timed rounds, so one-time costs of the first construction
        // stay out of them. A grid without a model counts as no rows.
        ChongQingDataDlg dlg;
        for (ContextMenuTableView *grid : dlg.findChildren<ContextMenuTableView *>())
            shown += grid->model() ? grid->model()->rowCount() : 0;
    }
    using benchtiming::timed;
    std::vector<double> refresh, dialog;
    // Both measurements are taken in each round, so a drift in machine speed falls on both alike.
    for (int round = 0; round < 7; ++round) {
        refresh.push_back(timed([] {
            SyncChongQingData sync;
            sync.refresh();
        }));
        // The time includes the dialog's destruction. The grab renders the widget into a pixmap,
        // which forces a full paint even if processing the events painted nothing.
        dialog.push_back(timed([] {
            ChongQingDataDlg dlg;
            dlg.show();
            QCoreApplication::processEvents();
            dlg.grab();
        }));
    }
    // The judged figure is the difference of two medians: 250 ms for the dialog and 80 ms for the
    // refresh would give 170 ms and meet the goal.
    const double r = benchtiming::median(refresh), d = benchtiming::median(dialog);
    std::printf("regional dialog with 2000 attachments and 500 segments (%d grid rows): %.1f ms, of which the refresh "
                "%.1f ms:\nfirst screen after the refresh %.1f ms (goal <= 200 ms: %s)\n",
                shown, d, r, d - r, benchtiming::verdict(d - r <= 200));
    // A missed goal shows only in the printed verdict; the exit code is 1 only when the project
    // did not open.
    return 0;
}
