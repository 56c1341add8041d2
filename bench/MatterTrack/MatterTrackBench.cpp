// The expand-value check over 2*10^5 values (date, number and text columns,
// 20 % invalid) against a hand loop applying the same parsers to the same
// texts in a std::vector and writing the same cells (goals: 0.5 s and
// 1.5x); the member search over 2,000 members against a loop of
// QString::contains over the names (goal: 0.5x), and its index build (goal:
// 200 ms); a keystroke in the member dialog to its painted list (goal:
// 100 ms); the tracking settings over a craft library of 10^4 records to
// their first painted screen (goal: 200 ms). Each side runs several times,
// alternating, and is judged on its first call and warm (the median of the
// calls after it), with met / not met.
#include <ChangeLogSuspender.h>
#include <ExpandValues.h>
#include <MatterTrackSetting.h>
#include <MemberSearchIndex.h>
#include <MemberSelectDlg.h>
#include <BenchProject.h>
#include <BenchTiming.h>
#include <MirelProject.h>

#include <FileHelpers.h>
#include <LineEditEx.h>
#include <Global.h>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVT.h>
#include <QVTRecordList.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchtiming::Rounds;

// The types rotate with i % 3, so this gives 66,667 date values, 66,667 numbers and 66,666 texts.
constexpr int kValues = 200000;
constexpr int kMembers = 2000;
constexpr int kRuns = 3;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Dates of one month, as tracked components share them; with distinctDates
// every date text differs (a time of day per value).
QString valueFor(int i, int type, bool distinctDates)
{
    // 3 and 5 share no factor, so the bad fifth is spread evenly over the three types: i = 0 is a
    // bad date, i = 10 a bad number, i = 5 a bad text.
    const bool bad = i % 5 == 0;
    // Valid texts count seconds from midnight of 1 May, so i = 3 gives 2024-05-01T00:00:03 and i =
    // 199998 gives 2024-05-03T07:33:18. The bad ones end in i, so they differ from each other as
    // well.
    if (type == 2 && distinctDates)
        return bad ? QStringLiteral("2024-13-45T%1").arg(i) : QDateTime(QDate(2024, 5, 1)).addSecs(i).toString(Qt::ISODate);
    // The day runs from 01 to 28, so the date column holds at most 28 valid texts and one bad one;
    // i = 3 gives 2024-05-04.
    if (type == 2)
        return bad ? QStringLiteral("2024-13-45") : QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    if (type == 3)
        return bad ? QStringLiteral("abc") : QString::number(i * 0.5);
    return bad ? QStringLiteral("2024-13-45") : QStringLiteral("text %1").arg(i);
}

void benchExpandValues(bool distinctDates)
{
    QVTTable columns = table("matter_track_expand_column");
    QVTTable data = table("matter_track_detail_expand_data");
    {
        ChangeLogSuspender quiet;
        // main calls this function twice. Without this removal the second call would add its three
        // columns to those of the first.
        data.model().batchRemoveRecord(columns.createRecordList(QString()));
    }
    QVector<quint64> columnIds;
    // The order 2, 3, 1 must match the i % 3 choice in the fill loop below: columnIds[0] is the
    // date column, [1] the number column and [2] the text column.
    for (int type : {2, 3, 1}) {
        QVTRecord c = columns.newRecord();
        c.setAsInteger(QStringLiteral("type"), type);
        columns.append(c);
        columnIds.append(c.id64());
    }
    // texts and types mirror the stored records by index, so the hand loop works on plain vectors
    // and reads no record.
    std::vector<QString> texts(kValues);
    std::vector<int> types(kValues);
    Rounds ours, loop;
    for (int run = 0; run < kRuns; ++run) {
        {
            // The suspender covers the clearing and refilling only. Its scope closes before the
            // timer starts, so clearInvalid is measured without it.
            ChangeLogSuspender quiet;
            // Every run from a log whose changes were sent.
            data.model().batchRemoveRecord(table("change_log").createRecordList(QString()));
            // clearInvalid changes the stored cells, so the rows are built again for each run;
            // otherwise a later run would find nothing left to clear.
            data.model().batchRemoveRecord(data.createRecordList(QString()));
            for (int i = 0; i < kValues; ++i) {
                QVTRecord r = data.newRecord();
                // For i = 4 the remainder is 1, so the record points to the number column and gets
                // the text "2".
                r.setAsUInt64(QStringLiteral("expand_column_id"), columnIds[i % 3]);
                texts[size_t(i)] = valueFor(i, i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 1, distinctDates);
                types[size_t(i)] = i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 1;
                r.setAsString(QStringLiteral("value"), texts[size_t(i)]);
                data.append(r);
            }
        }
        QElapsedTimer t;
        t.start();
        const int cleared = ExpandValues::clearInvalid(data);
        ours.add(t.nsecsElapsed() / 1e6);

        // The copy is made before the clock restarts, so the hand loop is charged for checking and
        // clearing but not for copying 200,000 strings.
        std::vector<QString> cells = texts;
        t.restart();
        int loopCleared = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (!ExpandValues::fits(types[i], cells[i])) {
                cells[i] = QString();
                ++loopCleared;
            }
        loop.add(t.nsecsElapsed() / 1e6);
        // Both sides must clear the same number of cells for the times to be comparable. A
        // difference is printed, but the run goes on.
        if (cleared != loopCleared)
            std::printf("mismatch: %d vs %d cleared\n", cleared, loopCleared);
    }
    std::printf("expand-value check of %d values%s:\n", kValues, distinctDates ? " (every date text distinct)" : "");
    benchtiming::printGoal("  first call", ours.first, 500);
    benchtiming::printRatio("  against the hand loop", "ours", ours, "hand loop", loop, 1.5);
}

void benchMemberSearch()
{
    QVTTable members = table("project_member");
    // The fixed seed gives the same names in each process, so figures from different runs of the
    // program compare like with like.
    QRandomGenerator random(79);
    const QString letters = QStringLiteral("张王李赵陈刘杨黄周吴徐孙马朱胡郭何林高罗abcdefgh");
    QStringList names;
    for (int i = 0; i < kMembers; ++i) {
        // bounded(11) yields 0 to 10, so names are 2 to 12 characters long.
        const int len = 2 + int(random.bounded(11));
        QString name;
        for (int k = 0; k < len; ++k)
            name.append(letters.at(int(random.bounded(letters.size()))));
        names.append(name);
        // These rows stay in project_member after the function returns. benchMemberKeystroke adds
        // none of its own and reports on 2,000 members, so it has to run after this one.
        QVTRecord r = members.newRecord();
        r.setAsString(QStringLiteral("name"), name);
        r.setAsString(QStringLiteral("user_cloud_id"), QStringLiteral("u%1").arg(i));
        r.setAsBoolean(QStringLiteral("is_delete"), false);
        members.append(r);
    }
    // The keys have one to three characters. "无" is not among the letters above, so it measures a
    // search without a hit.
    const QStringList keys{QStringLiteral("张"), QStringLiteral("李赵"), QStringLiteral("ab"), QStringLiteral("无"),
                           QStringLiteral("陈刘杨")};
    Rounds build, find, loop;
    // One index is rebuilt in place, so the first build starts from an empty object and the later
    // ones from a filled one.
    MemberSearchIndex index;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        index.rebuild();
        build.add(t.nsecsElapsed() / 1e6);
        size_t found = 0, loopFound = 0;
        t.restart();
        // 200 rounds of 5 keys make the 1,000 lookups named in the output. The loop below does the
        // same with 2,000 names per key, which is 2,000,000 contains calls.
        for (int rep = 0; rep < 200; ++rep)
            for (const QString &k : keys)
                found += size_t(index.find(k).size());
        find.add(t.nsecsElapsed() / 1e6);
        t.restart();
        for (int rep = 0; rep < 200; ++rep)
            for (const QString &k : keys)
                for (const QString &n : qAsConst(names))
                    loopFound += n.contains(k) ? 1 : 0;
        loop.add(t.nsecsElapsed() / 1e6);
        // Both sums cover all 1,000 lookups, so an index that missed or added a member for a key
        // would show up here, unless errors cancel out.
        if (found != loopFound)
            std::printf("mismatch: %zu vs %zu found\n", found, loopFound);
    }
    std::printf("member index of %d members:\n", kMembers);
    benchtiming::printGoal("  build, first call", build.first, 200);
    benchtiming::printRatio("  1000 lookups against a contains loop", "index", find, "contains loop", loop, 0.5);
}

// Typing one character, then taking it back (the whole list again).
void benchMemberKeystroke()
{
    MemberSelectDlg dlg;
    dlg.initUi();
    dlg.show();
    // Lets the first showing of the dialog finish, so that its cost does not fall on the first
    // keystroke.
    QApplication::processEvents();
    double worst = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The empty string stands for Backspace. Typing and erasing in pairs starts the next run
        // from an empty field again.
        for (const QString &key : {QStringLiteral("张"), QString()}) {
            QElapsedTimer t;
            t.start();
            if (key.isEmpty()) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QApplication::sendEvent(dlg.searchField(), &press);
            } else {
                // The character travels in the event's text; the key code is 0 because no Qt::Key
                // value is needed for it.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
                QApplication::sendEvent(dlg.searchField(), &press);
            }
            // repaint() paints before it returns, whereas update() would leave the painting to the
            // event loop and outside the measured time.
            dlg.memberList()->viewport()->repaint();
            // worst is held in seconds and turned into milliseconds when printed.
            worst = std::max(worst, t.nsecsElapsed() / 1e9);
        }
    }
    benchtiming::printGoal("member keystroke to painted list (2,000 members, worst of typing and erasing)", worst * 1e3, 100);
}

// 100 tracking items with 9 stages of 10 procedures each (10^4 records)
// and 5 expand columns per item.
void benchSettingsFirstScreen()
{
    QVTTable crafts = table("craft_library");
    QVTTable columns = table("matter_track_expand_column");
    quint64 middleItem = 0;
    {
        ChangeLogSuspender quiet;
        // Returns the new record's id, which the next level needs as its parent, so a parent has
        // to be added before its children. A parent of 0 leaves parent_id unset, as for the items
        // at the top.
        const auto add = [&](QVTTable &t, const QString &name, const QString &type, quint64 parent, int order) {
            QVTRecord r = t.newRecord();
            r.setAsString(QStringLiteral("name"), name);
            r.setAsString(QStringLiteral("craft_type"), type);
            if (parent)
                r.setAsUInt64(QStringLiteral("parent_id"), parent);
            r.setAsInteger(QStringLiteral("order_no"), order);
            t.append(r);
            return r.id64();
        };
        for (int item = 0; item < 100; ++item) {
            const quint64 itemId = add(crafts, QStringLiteral("跟踪事项%1").arg(item), QStringLiteral("TrackItem"), 0, item);
            // The dialog is opened on item 50, so the selected item lies in the middle of the
            // library and not at its start.
            if (item == 50)
                middleItem = itemId;
            for (int stage = 0; stage < 9; ++stage) {
                const quint64 stageId = add(crafts, QStringLiteral("阶段%1").arg(stage), QStringLiteral("Stage"), itemId, stage);
                for (int p = 0; p < 10; ++p) {
                    // add returns just the id, so the procedure is fetched again to set one more
                    // field. Odd p get the colour, which is 5 of the 10 in a stage.
                    QVTRecord r = crafts.findByID64(add(crafts, QStringLiteral("工序%1").arg(p), QStringLiteral("Procedure"), stageId, p));
                    if (p % 2)
                        r.setAsInteger(QStringLiteral("finish_color"), 0x2080c0);
                }
            }
            for (int c = 0; c < 5; ++c) {
                QVTRecord r = columns.newRecord();
                r.setAsString(QStringLiteral("name"), QStringLiteral("名称%1").arg(c + 1));
                r.setAsInteger(QStringLiteral("type"), 1);
                r.setAsUInt64(QStringLiteral("craft_id"), itemId);
                r.setAsInteger(QStringLiteral("order_no"), c + 1);
                columns.append(r);
            }
        }
    }
    Rounds screen;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The clock is already running, so construction, showing, event handling and painting
            // all count. Closing and destroying the dialog do not.
            MatterTrackSetting dlg(middleItem);
            dlg.show();
            QApplication::processEvents();
            dlg.repaint();
            screen.add(t.nsecsElapsed() / 1e6);
            dlg.close();
        }
        // Handles what the closed dialog left in the event queue before the next run starts its
        // clock.
        QApplication::processEvents();
    }
    std::printf("tracking settings over %d craft records to the first painted screen:\n", crafts.recordCount());
    benchtiming::printGoal("  first call", screen.first, 200);
    benchtiming::printGoal("  warm", screen.warm(), 200);
}

} // namespace

// The platform variable must be set before QApplication is constructed, which reads it; offscreen
// needs no display. Missed goals and mismatches are only printed, so the exit code is 1 just when
// the project does not open.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("track"));
    if (!project.isOpen())
        return 1;
    benchExpandValues(false);
    // With distinct texts a parse result remembered per text is of no use for the date column, so
    // this run shows the cost without such reuse.
    benchExpandValues(true);
    benchMemberSearch();
    benchMemberKeystroke();
    benchSettingsFirstScreen();
    return 0;
}
