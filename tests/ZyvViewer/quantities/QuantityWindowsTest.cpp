/*
 * Drives the quantity windows and the schedule window through their widgets and compares what they
 * show with a small model whose totals can be worked out by hand. Elements go into a calculation,
 * the calculation fills a summary table, and the assertions read that summary or the grid built on
 * it. A window computes only while shown, so most cases show it first. Modal dialogs are answered
 * by callbacks that must be in place before the click that opens the dialog. The page tests also
 * depend on process-wide globals, set up and cleared around each case.
 */
#include "BarQueryModel.h"
#include "ControlShot.h"
#include "EDOScheduleInfoWnd.h"
#include "ElementQuantityWgt.h"
#include "HeaderSector.h"
#include "ModalSteps.h"
#include "QuantityModelFixture.h"
#include "SeiorQuerySpecificationsWgt.h"
#include "SeniorBarClassificationWgt.h"
#include "SeniorQueryElementQuantityTypeWgt.h"
#include "SeniorQueryElementQuantityWgt.h"
#include "SeniorQueryFilterCardListDialog.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <EdoNode.h>
#include <Global.h>
#include <ProgressBar.h>
#include <QVTDataSourceModel.h>
#include <QVTTableView.h>
#include <TransBackgroundTableView.h>
#include <TreeWidget.h>
#include <ZYVProgressBar.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using quantitytest::ModalSteps;
using quantitytest::QuantityModel;
using Q = ElementQuantityTable;

// Two buildings sharing the floor name "1F"; walls, columns and a rebar
// element, one wall in two segments.
QVector<Edo *> buildModel(QuantityModel &m)
{
    m.building(1, "A栋");
    m.building(2, "B栋");
    m.floor(11, 1, "1F");
    m.floor(21, 2, "1F");
    m.specialty(1, "土建");
    // TJ of type 1001 is the one quantity registered here, and the time-line test relies on it:
    // with only segment 7 admitted, wall 1's volume of 10 counts as 4, while its area stays 20.
    m.summable(1001, "TJ");
    QVector<Edo *> out;
    // Area is stored as twice the volume, so an expected area can be derived from the volume:
    // walls 10 + 5 give 15 m3 and 30 m2. Elements are appended in id order, so elements[0] is id 1
    // and elements[3] is id 4; other tests index them that way.
    auto add = [&](EDOID id, quint64 floor, int type, const QString &typeName, const QString &spec, double volume) {
        Edo *e = m.element(id, floor, type, 1, typeName, "土建");
        e->setSpecification(spec);
        QuantityModel::quantity(e, "TJ", "体积", "m3", volume);
        QuantityModel::quantity(e, "MJ", "面积", "m2", volume * 2);
        out << e;
        return e;
    };
    Edo *w = add(1, 11, 1001, "墙", "C30", 10.0);
    // The two shares add up to 1, so without a segment filter the sliced wall still contributes
    // its full volume of 10.
    m.slice(w, 101, 7, 0.4f);
    m.slice(w, 102, 8, 0.6f);
    add(2, 21, 1001, "墙", "C30", 5.0);
    add(3, 11, 1002, "柱", "C40", 3.0);
    Edo *r = add(4, 21, 1002, "柱", "C40", 1.0);
    // The bar sits on a column of building 2, so the rebar rows appear under B栋-1F only when
    // grouped by floor.
    QuantityModel::bar(r, 0, 0, "HRB400", 12.0, 1, 2, 2.0, 7.5);
    return out;
}

// Reads the summary table itself, not the grid, so hidden columns can be asked for too. Rows keep
// the table's order, which the sortedness checks depend on.
QStringList summaryRows(const QVTTable &s, const QStringList &fields)
{
    QStringList out;
    for (int i = 0; i < s.recordCount(); ++i) {
        QStringList parts;
        for (const QString &f : fields)
            parts << s.records(i).asString(f);
        out << parts.join('|');
    }
    return out;
}

// What a grid shows: the texts of its visible columns, row by row.
QStringList gridTexts(QAbstractItemView *view, const std::function<bool(int)> &hidden, bool header)
{
    QAbstractItemModel *m = view->model();
    QStringList out;
    // The header line passes through the same column filter as the rows, so the fields of both
    // line up.
    if (header) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!hidden(c))
                cells << m->headerData(c, Qt::Horizontal).toString();
        out << cells.join('|');
    }
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!hidden(c))
                cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

// Rebuilds the model for each test. The element pointers come from m, and a window declared in the
// test body is destroyed before both.
class SeniorWindow : public ::testing::Test
{
protected:
    void SetUp() override { elements = buildModel(m); }
    // Must come before calculateFromElements wherever a result is expected, since a hidden window
    // skips the calculation. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    void show(SeniorQueryElementQuantityWgt &w)
    {
        w.resize(1200, 400);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    QStringList shown(SeniorQueryElementQuantityWgt &w)
    {
        return gridTexts(w.tableView(), [&](int c) { return w.tableView()->isColumnHidden(c); }, false);
    }
    QuantityModel m;
    QVector<Edo *> elements;
};

TEST_F(SeniorWindow, SumTypesShowTheirColumnsAndRows)
{
    SeniorQueryElementQuantityWgt w;
    EXPECT_EQ(w.dateTypeBox()->currentText(), "计划时间");
    EXPECT_EQ(w.sumTypeBox()->currentText(), "按构件类型汇总");
    EXPECT_FALSE(w.filterButton()->isEnabled());
    EXPECT_FALSE(w.cancelFilterButton()->isEnabled());
    show(w);
    w.calculateFromElements(elements, nullptr);
    EXPECT_TRUE(w.filterButton()->isEnabled());
    // One grouping choice with the column numbers it hides. Index 0 hides 2, 3, 4 and 6; index 2
    // leaves column 4 visible, and its floor text becomes the second field of the expected rows.
    struct Case {
        int index;
        QList<int> hidden;
        QStringList rows; // Specialty|...|QuantityType|Unit|Quantity of the visible columns after column 0
    } cases[] = {
        {0, {2, 3, 4, 6}, {"土建|墙|体积|m3|15.000", "土建|墙|面积|m2|30.000", "土建|柱|体积|m3|4.000", "土建|柱|面积|m2|8.000",
                           "钢筋|柱|ZL|kg|7.500", "钢筋|柱|DJSL|GS|4.000"}},
        {2, {2, 3, 6}, {"土建|A栋-1F|墙|体积|m3|10.000", "土建|A栋-1F|墙|面积|m2|20.000", "土建|A栋-1F|柱|体积|m3|3.000",
                        "土建|A栋-1F|柱|面积|m2|6.000", "土建|B栋-1F|墙|体积|m3|5.000", "土建|B栋-1F|墙|面积|m2|10.000",
                        "土建|B栋-1F|柱|体积|m3|1.000", "土建|B栋-1F|柱|面积|m2|2.000", "钢筋|B栋-1F|柱|ZL|kg|7.500",
                        "钢筋|B栋-1F|柱|DJSL|GS|4.000"}},
    };
    for (const Case &c : cases) {
        w.sumTypeBox()->setCurrentIndex(c.index);
        QList<int> hidden;
        for (int col = 0; col <= 9; ++col)
            if (w.tableView()->isColumnHidden(col))
                hidden << col;
        EXPECT_EQ(hidden, c.hidden) << c.index;
        QStringList rows = shown(w);
        // Column 0 is not compared. A grid line of the form "x|土建|墙|体积|m3|15.000" is cut to
        // "土建|墙|体积|m3|15.000".
        for (QString &r : rows)
            r = r.section('|', 1);
        // Both lists are sorted because this step compares content only; the order of the rows is
        // checked separately after the loop.
        QStringList expected = c.rows, got = rows;
        expected.sort();
        got.sort();
        EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString()) << c.index;
        saveControlShot(&w, QStringLiteral("zyvviewer_senior_quantity_sum%1.png").arg(c.index));
    }
    // By floor the rows follow the joined floor text.
    w.sumTypeBox()->setCurrentIndex(2);
    // Reads the summary again after the index change: choosing another sum type regroups the data
    // already calculated, with no new calculateFromElements call.
    const QStringList floors = summaryRows(w.quantities().summary(), {"Floor"});
    EXPECT_TRUE(std::is_sorted(floors.begin(), floors.end()));
    // By specification the rows follow the specification.
    w.sumTypeBox()->setCurrentIndex(3);
    const QStringList specs = summaryRows(w.quantities().summary(), {"Specifications"});
    EXPECT_TRUE(std::is_sorted(specs.begin(), specs.end()));
    EXPECT_EQ(specs.first(), "C30");
}

TEST_F(SeniorWindow, HiddenWindowIsNotRecomputed)
{
    SeniorQueryElementQuantityWgt w;
    // Cleared by hand so that the next check can tell whether the skipped calculation touched the
    // flag.
    w.setDataChanged(false);
    w.calculateFromElements(elements, nullptr);
    EXPECT_EQ(w.quantities().meterage().recordCount(), 0);
    EXPECT_FALSE(w.dataChanged());
    show(w);
    w.calculateFromElements(elements, nullptr);
    EXPECT_GT(w.quantities().meterage().recordCount(), 0);
    // A calculation that really runs raises the flag, in contrast to the hidden call above.
    EXPECT_TRUE(w.dataChanged());
    w.hide();
    w.calculateFromElements({elements.first()}, nullptr);
    // The first element alone would give two rows, its volume and its area. More than two rows
    // means the result from before hiding is still there.
    EXPECT_GT(w.quantities().summary().recordCount(), 2);
}

bool progressWindowShown()
{
    // The progress window is looked up among the top-level widgets because the tests hold no
    // pointer to it. It may exist while hidden, so visibility decides.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (qobject_cast<ProgressBar *>(t) && t->isVisible())
            return true;
    return false;
}

TEST_F(SeniorWindow, AFailingCalculationNeitherEndsTheProgramNorLeavesTheProgressUp)
{
    SeniorQueryElementQuantityWgt w;
    show(w);
    w.calculateFromElements(elements, nullptr);
    // A filled summary beforehand gives the later zero its meaning: the failed run has to discard
    // the old result, not merely add nothing.
    ASSERT_GT(w.quantities().summary().recordCount(), 0);
    bool progressWhileWorking = false;
    // The hook runs per element inside the calculation. Visibility is recorded before the throw,
    // so the value left behind belongs to element 3, the one that fails.
    w.quantities().setElementHook([&](const Edo *e) {
        progressWhileWorking = progressWindowShown();
        if (e->edoID() == 3)
            throw std::runtime_error("broken element");
    });
    w.calculateFromElements(elements, nullptr);
    EXPECT_TRUE(progressWhileWorking);
    EXPECT_FALSE(progressWindowShown());
    EXPECT_EQ(w.quantities().model().mode(), 2);
    EXPECT_EQ(w.quantities().summary().recordCount(), 0);
    // The grid has to be emptied along with the summary, otherwise it would keep showing rows of
    // the earlier successful run.
    EXPECT_EQ(w.tableView()->model()->rowCount(), 0);
    EXPECT_FALSE(w.filterButton()->isEnabled());
}

// Checks the leaves of the card's tree whose texts are listed.
void checkLeaves(TreeWidget *tree, const QStringList &texts)
{
    // The wildcard search returns the nodes of all levels. The childCount test keeps group nodes
    // unchecked even if their text is in the list.
    for (QTreeWidgetItem *item : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        if (item->childCount() == 0 && texts.contains(item->text(0)))
            item->setCheckState(0, Qt::Checked);
}

TEST_F(SeniorWindow, FilterDialogChoicesApplyAndLastUntilANewCalculation)
{
    SeniorQueryElementQuantityWgt w;
    show(w);
    w.calculateFromElements(elements, nullptr);
    w.sumTypeBox()->setCurrentIndex(3);
    QString message;
    {
        // One callback per modal widget, in order of appearance: first the filter dialog, then the
        // message box raised by confirming with nothing checked. The click further down returns
        // only once both are closed, so the steps must exist before it.
        ModalSteps steps({[&](QWidget *d) {
                              auto *dlg = qobject_cast<SeniorQueryFilterCardListDialog *>(d);
                              ASSERT_NE(dlg, nullptr);
                              EXPECT_EQ(dlg->windowTitle(), "过滤工程量");
                              dlg->okButton()->click(); // nothing checked
                          },
                          [&](QWidget *box) {
                              message = qobject_cast<QMessageBox *>(box)->text();
                              // The rest is posted to the event loop instead of run here, because
                              // the message box has to finish first; only then is the filter
                              // dialog active again and able to take the choices.
                              box->close();
                              // Back in the dialog: choose and confirm.
                              QTimer::singleShot(0, &w, [&] {
                                  auto *dlg = w.filterDialog();
                                  QTreeWidget *types = dlg->filterTypeList();
                                  // Checking a type brings its card to the front: item 0 shows
                                  // page 0, item 1 shows page 1. Unchecking item 1 leaves page 1
                                  // in front, so the visible page does not tell which types are
                                  // active.
                                  types->topLevelItem(0)->setCheckState(0, Qt::Checked);
                                  EXPECT_EQ(dlg->stackedWidget()->currentIndex(), 0);
                                  types->topLevelItem(1)->setCheckState(0, Qt::Checked);
                                  EXPECT_EQ(dlg->stackedWidget()->currentIndex(), 1);
                                  types->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
                                  EXPECT_EQ(dlg->stackedWidget()->currentIndex(), 1);
                                  // A choice in the unchecked quantity-type card does not enter.
                                  checkLeaves(dlg->quantityTypeCard()->treeWidget(), {"面积"});
                                  // C40 belongs to the two columns, elements 3 and 4. This card's
                                  // type stays checked, so this choice does take effect.
                                  checkLeaves(dlg->specificationsCard()->treeWidget(), {"C40"});
                                  saveControlShot(dlg, "zyvviewer_quantity_filter_dialog.png");
                                  dlg->okButton()->click();
                              });
                          }});
        w.filterButton()->click();
    }
    EXPECT_EQ(message, "请至少选择一种过滤类型");
    EXPECT_TRUE(w.cancelFilterButton()->isEnabled());
    QStringList specs = summaryRows(w.quantities().summary(), {"Specifications", "QuantityType"});
    specs.sort();
    // Both quantities of C40 remain. Had the 面积 choice of the unchecked card entered, the 体积 row
    // would be missing.
    EXPECT_EQ(specs, QStringList({"C40|体积", "C40|面积"}));

    w.cancelFilterButton()->click();
    EXPECT_FALSE(w.cancelFilterButton()->isEnabled());
    // The filtered summary had two rows, so more than two shows that cancelling brought back the
    // unfiltered result without a new calculation.
    EXPECT_GT(w.quantities().summary().recordCount(), 2);

    // Opened again without a new calculation: the same choices, cancelled.
    SeniorQueryFilterCardListDialog *first = w.filterDialog();
    bool keptChoice = false;
    {
        ModalSteps steps({[&](QWidget *d) {
            auto *dlg = qobject_cast<SeniorQueryFilterCardListDialog *>(d);
            // The pointer comparison shows that the very same dialog object is reused, and the two
            // state checks show that its choices survived both the confirmation and the cancelled
            // filter.
            keptChoice = dlg == first && dlg->filterTypeList()->topLevelItem(0)->checkState(0) == Qt::Checked &&
                         !dlg->specificationsCard()->isFilterEmpty();
            dlg->cancelButton()->click();
        }});
        w.filterButton()->click();
    }
    EXPECT_TRUE(keptChoice);
    // Leaving the dialog by its cancel button applies nothing, even though its kept choices would
    // form a valid filter.
    EXPECT_FALSE(w.cancelFilterButton()->isEnabled());

    // After a new calculation the dialog is built anew with nothing checked.
    w.calculateFromElements(elements, nullptr);
    bool fresh = false;
    {
        ModalSteps steps({[&](QWidget *d) {
            auto *dlg = qobject_cast<SeniorQueryFilterCardListDialog *>(d);
            fresh = dlg->filterTypeList()->topLevelItem(0)->checkState(0) == Qt::Unchecked &&
                    dlg->specificationsCard()->isFilterEmpty();
            dlg->cancelButton()->click();
        }});
        w.filterButton()->click();
    }
    EXPECT_TRUE(fresh);
}

TEST_F(SeniorWindow, ACheckedCardWithNothingChosenBesideAFilledUncheckedOneGivesAnEmptyRecord)
{
    Q table;
    table.fillFromElements(elements, nullptr);
    SeniorQueryFilterCardListDialog dlg;
    // The model goes in before initDialog, and the cards are read only after it, the C30 leaves
    // below among them.
    dlg.setModel(table.model());
    dlg.initDialog();
    // Fills a card whose type stays unchecked. Its HRB400 must not reach the record.
    dlg.barClassificationCard()->model()->setGradeTexts("HRB400");
    dlg.filterTypeList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dlg.slotAccept();
    // One checked type is enough for acceptance, whether or not anything is chosen in its card.
    // That is why an accepted dialog can still yield an empty record.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    QuantityFilterMap record;
    dlg.getFilter(record);
    EXPECT_TRUE(record.isEmpty());
    // One specification under two element types: two leaves.
    QStringList keys;
    // MatchRecursive without another match flag compares the whole text, so only nodes reading
    // exactly "C30" are found. Walls 1 and 2 share specialty, type 1001 and specification, hence a
    // single key although they stand on different floors.
    for (QTreeWidgetItem *item : dlg.specificationsCard()->treeWidget()->findItems("C30", Qt::MatchRecursive))
        keys << item->data(0, Qt::UserRole).toString();
    EXPECT_EQ(keys, QStringList({"土建-1001-C30"}));
}

// Types the name into the dialog's name field and confirms it.
void answerFileDialog(QFileDialog *fd, const QString &name)
{
    // This is the object name Qt gives the name field of its own file dialog. A native platform
    // dialog has no such child widget, and the ASSERT would then fail.
    auto *edit = fd->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own handling of the typed name still runs.
    static_cast<QDialog *>(fd)->accept();
}

// Converts the exported sheet to CSV with an external program, so the export is judged by an
// independent reader. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
QString readWithSsconvert(const QString &xls, const QString &csv)
{
    QProcess p;
    p.start("ssconvert", {"--export-type=Gnumeric_stf:stf_csv", xls, csv});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(csv);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

TEST_F(SeniorWindow, ExportHoldsWhatTheGridShows)
{
    // The converter is an optional tool on the machine; without it the case counts as skipped, not
    // failed.
    if (QStandardPaths::findExecutable("ssconvert").isEmpty())
        GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    testsupport::TempDir dir;
    SeniorQueryElementQuantityWgt w;
    show(w);
    w.calculateFromElements(elements, nullptr);
    w.sumTypeBox()->setCurrentIndex(2);
    const QString file = dir.path() + "/构件工程量.xls";
    {
        // An empty name does nothing.
        ModalSteps steps({[&](QWidget *d) { qobject_cast<QFileDialog *>(d)->reject(); }});
        // Rejecting the file dialog hands back an empty name, so the click must end without
        // writing a file.
        w.exportButton()->click();
    }
    EXPECT_FALSE(QFile::exists(file));
    {
        ModalSteps steps({[&](QWidget *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            ASSERT_NE(fd, nullptr);
            answerFileDialog(fd, file);
        }});
        w.exportButton()->click();
    }
    ASSERT_TRUE(QFile::exists(file));
    QStringList csv = readWithSsconvert(file, dir.path() + "/out.csv").split('\n', Qt::SkipEmptyParts);
    // Brings CSV lines into the '|' form of gridTexts. Plain replacement is enough as long as no
    // cell contains a comma or a quote itself, so keep such characters out of the model's names.
    for (QString &line : csv)
        line = line.remove('"').replace(',', '|');
    // The header is requested here because the exported sheet begins with one; without it the line
    // counts would differ by one.
    QStringList grid = gridTexts(w.tableView(), [&](int c) { return w.tableView()->isColumnHidden(c); }, true);
    ASSERT_EQ(csv.size(), grid.size());
    for (int i = 0; i < grid.size(); ++i) {
        // Numbers compared by value: the reader writes its own number form.
        const QStringList a = csv[i].split('|'), b = grid[i].split('|');
        ASSERT_EQ(a.size(), b.size()) << i;
        for (int c = 0; c < a.size(); ++c) {
            bool na = false, nb = false;
            const double x = a[c].toDouble(&na), y = b[c].toDouble(&nb);
            // The grid's "10.000" and a CSV "10" are equal as numbers but not as text. If only one
            // side parses as a number, the texts are compared and the mismatch shows up.
            if (na && nb)
                EXPECT_NEAR(x, y, 1e-9) << i << ":" << c;
            else
                EXPECT_EQ(a[c], b[c]) << i << ":" << c;
        }
    }
}

TEST_F(SeniorWindow, AnExportThatCannotBeWrittenIsReported)
{
    testsupport::TempDir dir;
    // A regular file takes the place of a directory, so "not-a-folder/q.xls" cannot be created.
    // Unlike removed write permission, this also fails for a privileged user.
    QFile blocker(dir.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SeniorQueryElementQuantityWgt w;
    show(w);
    w.calculateFromElements(elements, nullptr);
    QString message;
    {
        // Two modal widgets are expected: the file dialog, then the message box that reports the
        // failure.
        ModalSteps steps({[&](QWidget *d) {
                              auto *fd = qobject_cast<QFileDialog *>(d);
                              ASSERT_NE(fd, nullptr);
                              answerFileDialog(fd, blocker.fileName() + "/q.xls");
                          },
                          [&](QWidget *box) {
                              message = qobject_cast<QMessageBox *>(box)->text();
                              box->close();
                          }});
        w.exportButton()->click();
    }
    EXPECT_EQ(message, "导出失败");
}

// The 4D window's time filter, as the window uses it: tasks overlapping a
// day range by plan or actual days, their elements and segments, and a
// change flag set when the set of tasks differs from the last one.
struct TimeFilterStandIn {
    // Day numbers are inclusive at both ends. An empty segment list adds no entry to the segment
    // map for the task's elements.
    struct Task {
        int planStart, planEnd, realStart, realEnd;
        QVector<Edo *> edos;
        QList<quint64> segments;
    };
    QList<Task> tasks;
    // Starts as true so that the first update calculates. recompute only raises it; quantityUpdate
    // lowers it again.
    bool changed = true;
    QList<int> last;
    QVector<Edo *> edos;
    GlobalUtils::EdoSegmentMap segments;
    // Holds the address of this object's own segments, so recompute can refill them in place. A
    // copy of the struct would still point at the source's segments.
    GlobalUtils::SegmentFilterMap map{{"ScheduleSegment", &segments}};

    // Returns a reference to the member list, which the next call clears and refills; use it
    // before calling again.
    const QVector<Edo *> &recompute(int start, int end, bool plan)
    {
        QList<int> found;
        edos.clear();
        segments.clear();
        for (int i = 0; i < tasks.size(); ++i) {
            const Task &t = tasks[i];
            const int a = plan ? t.planStart : t.realStart, b = plan ? t.planEnd : t.realEnd;
            // Skips tasks entirely before or after the range. A task on days 1 to 10 is kept for a
            // range starting on day 10 and dropped for one starting on day 11.
            if (b < start || a > end)
                continue;
            found << i;
            for (Edo *e : t.edos) {
                edos << e;
                for (quint64 s : t.segments)
                    segments.insert(e->edoID(), s);
            }
        }
        // Indexes are gathered in ascending order, so comparing the lists amounts to comparing the
        // sets. A moved range that admits the same tasks leaves the flag alone.
        if (found != last)
            changed = true;
        last = found;
        return edos;
    }
};

// What the 4D window does on a time-line change or a date type change.
void quantityUpdate(SeniorQueryElementQuantityWgt &w, TimeFilterStandIn &filter, int start, int end, bool plan)
{
    w.setDataChanged(true);
    const QVector<Edo *> &edos = filter.recompute(start, end, plan);
    if (filter.changed) {
        w.calculateFromElements(edos, &filter.map);
        // Cleared even when the window was hidden and skipped the work. A window shown later
        // therefore gets no result for the same tasks until the flag is raised again.
        filter.changed = false;
    }
}

TEST_F(SeniorWindow, TimeLineChangesRecomputeOnlyShownWindowsAndChangedTaskSets)
{
    TimeFilterStandIn filter;
    // The wall with two slices in segments 7 and 8: its task admits 7 only.
    filter.tasks = {{1, 10, 5, 12, {elements[0], elements[2]}, {7}}, {20, 30, 25, 40, {elements[1], elements[3]}, {}}};
    SeniorQueryElementQuantityWgt w;
    int computed = 0;
    // Counts the elements visited, so the totals below tell not only whether a calculation ran but
    // also over how many elements.
    w.quantities().setElementHook([&](const Edo *) { ++computed; });
    QList<int> dateTypes;
    QObject::connect(&w, &SeniorQueryElementQuantityWgt::sigDateTypeChanged, [&](int i) { dateTypes << i; });

    quantityUpdate(w, filter, 1, 15, true); // hidden: nothing computed, the flag stays cleared
    EXPECT_EQ(computed, 0);
    show(w);
    // Stands for a changed task set. Without it the next call would find the same task, see a
    // cleared flag and calculate nothing.
    filter.changed = true;
    quantityUpdate(w, filter, 1, 15, true);
    // Days 1 to 15 admit the first task, planned for 1 to 10, and not the second, planned from 20.
    // That makes two elements.
    EXPECT_EQ(computed, 2);
    QStringList rows;
    // Formatting with six significant digits hides the rounding of the float share: 0.4f times 10
    // is slightly above 4 and prints as "4".
    const QVTTable summary = w.quantities().summary();
    for (int i = 0; i < summary.recordCount(); ++i)
        rows << summary.records(i).asString("ElementType") + "|" + summary.records(i).asString("QuantityType") + "|" +
                    QString::number(summary.records(i).asFloat("Quantity"), 'g', 6);
    rows.sort();
    // The wall's volume counts for segment 7 only (0.4 of 10); its area
    // is not summed per segment and counts whole.
    EXPECT_EQ(rows, QStringList({"墙|体积|4", "墙|面积|20", "柱|体积|3", "柱|面积|6"}));
    quantityUpdate(w, filter, 2, 14, true); // the same tasks
    EXPECT_EQ(computed, 2);
    // Changing the date type only emits the signal; the owner of the window has to start the
    // update, as the next call does.
    w.dateTypeBox()->setCurrentIndex(1);
    EXPECT_EQ(dateTypes, QList<int>({1}));
    quantityUpdate(w, filter, 11, 30, false); // actual dates: both tasks
    // The actual days 5 to 12 and 25 to 40 both touch 11 to 30, so four elements add to the
    // earlier two. By planned days the first task would end on day 10 and drop out.
    EXPECT_EQ(computed, 6);
}

// Supplies the globals the page works with, namely the header registration and the shared progress
// bar, and keeps the nodes alive that the selections point to.
class QuantityPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HeaderSector::registerWithGrids();
        Global::s_pProgressBar = std::make_shared<ZYVProgressBar>();
        buildModel(m);
    }
    // These are statics that outlive the fixture. Left in place, the progress bar, the header
    // maker and the widget map would carry over into later tests.
    void TearDown() override
    {
        Global::s_pProgressBar.reset();
        SortableHeaderWidget::setMaker(nullptr);
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    // n nodes of walls of one type and specification.
    QHash<quint64, EdoNode *> nodes(int n)
    {
        QHash<quint64, EdoNode *> out;
        for (int i = 0; i < n; ++i) {
            Edo *e = m.element(EDOID(500 + i), 11, 1001, 1, "墙", "土建");
            e->setSpecification("C30");
            QuantityModel::quantity(e, "TJ", "体积", "m3", 1.0);
            QuantityModel::quantity(e, "MJ", "面积", "m2", 2.0);
            // The returned hash holds raw pointers; the reference kept in m_nodes is what keeps
            // the nodes alive. Growth of the vector moves only the references, so pointers handed
            // out earlier stay valid.
            m_nodes.push_back(vgx::CRefPtr<EdoNode>(new EdoNode(e)));
            out.insert(e->edoID(), m_nodes.back().get());
        }
        return out;
    }
    QuantityModel m;
    std::vector<vgx::CRefPtr<EdoNode>> m_nodes;
};

TEST_F(QuantityPage, ProgressOnlyForMoreThanTenNodes)
{
    ElementQuantityWgt page;
    EXPECT_EQ(page.widgetName(), "构件工程量");
    // 10 and 11 lie on either side of the limit: ten nodes must not show the progress bar, eleven
    // must.
    for (int n : {10, 11}) {
        bool shown = false;
        // Visibility is sampled during the work, since the bar is hidden again afterwards. The
        // hook refers to this pass's own variable and so has to be set anew in each pass.
        page.quantities().setElementHook([&](const Edo *) { shown = shown || Global::s_pProgressBar->isVisible(); });
        QHash<quint64, EdoNode *> selection = nodes(n);
        // An empty list of selected segments must not filter anything out: the totals stay at n
        // and 2n, for example 11 and 22 in the second pass.
        QList<quint64> none;
        GlobalUtils::SegmentFilterMap filter{{"SelectedSegment", &none}};
        page.calculateFromSelection(selection, &filter);
        EXPECT_EQ(shown, n > 10) << n;
        if (n > 10) {
            EXPECT_EQ(Global::s_pProgressBar->prompt(), "正在计算...");
        }
        EXPECT_FALSE(Global::s_pProgressBar->isVisible());
        // Equal elements: one row per kind.
        QStringList rows = summaryRows(page.quantities().summary(), {"ElementType", "QuantityType", "Quantity"});
        rows.sort();
        EXPECT_EQ(rows, QStringList({QStringLiteral("墙|体积|%1").arg(n), QStringLiteral("墙|面积|%1").arg(2 * n)}));
    }
}

TEST_F(QuantityPage, SortedByElementTypeHeadersDoNotSortAndInitOnce)
{
    // The page lies over the dark 3D view.
    QWidget overlay;
    overlay.setStyleSheet("background-color: rgb(40, 48, 60)");
    overlay.resize(1100, 300);
    ElementQuantityWgt page(&overlay);
    page.resize(1100, 300);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    QHash<quint64, EdoNode *> selection;
    // SetUp discards the list that buildModel returns, so the model is built again here to get at
    // the element pointers.
    for (Edo *e : buildModel(m)) {
        m_nodes.push_back(vgx::CRefPtr<EdoNode>(new EdoNode(e)));
        selection.insert(e->edoID(), m_nodes.back().get());
    }
    // A node without an element must be passed over by the calculation rather than dereferenced.
    m_nodes.push_back(vgx::CRefPtr<EdoNode>(new EdoNode(nullptr)));
    selection.insert(9999, m_nodes.back().get());
    page.calculateFromSelection(selection, nullptr);
    const QStringList types = summaryRows(page.quantities().summary(), {"ElementType"});
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    EXPECT_TRUE(types.contains("柱"));
    // A second init keeps the grid's view (and so what was done to it).
    page.tableView()->viewAt(0).sort("Quantity");
    page.init();
    EXPECT_EQ(page.tableView()->viewAt(0).sortExpr(), "Quantity");
    // Removes the mark again, so the rows captured next are in the page's own order.
    page.tableView()->viewAt(0).sort("");
    ASSERT_FALSE(page.tableView()->headerWidgets().isEmpty());
    const QStringList before = gridTexts(page.tableView(), [](int) { return false; }, false);
    for (QWidget *h : page.tableView()->headerWidgets()) {
        auto *sector = qobject_cast<HeaderSector *>(h);
        ASSERT_NE(sector, nullptr);
        EXPECT_FALSE(sector->isSortable());
        // The slot is called directly, bypassing the header's own state, to show that even a sort
        // request leaves the row order unchanged.
        sector->slotSort();
    }
    EXPECT_EQ(gridTexts(page.tableView(), [](int) { return false; }, false), before);
    EXPECT_EQ(page.tableView()->model()->rowCount(), page.quantities().summary().recordCount());
    saveControlShot(&overlay, "zyvviewer_element_quantity_page.png");
}

TEST(ScheduleInfoWindow, ShowsTheTasksOnlyWhileVisible)
{
    QuantityModel m;
    QVTRecord root = m.task(1, 0, "主体结构");
    // The second argument is the parent: 3 and 4 lie under 2, which lies under 1, while 5 is a
    // separate root. Elements are linked to the leaves 3 and 4 only.
    m.task(2, 1, "一层");
    m.task(3, 2, "一层墙");
    m.task(4, 2, "一层柱");
    m.task(5, 0, "装修");
    root.setAsString("duration_unit", "天");
    m.taskEdo(3, 100);
    m.taskEdo(4, 200);
    EDOScheduleInfoWnd w;
    EXPECT_EQ(w.filter(), "(false)");
    // The nodes are null on purpose of the data: the tasks have to be found from the element ids
    // in the keys alone.
    QHash<quint64, EdoNode *> selection{{100, nullptr}, {200, nullptr}};
    w.slotRefreshScheduleData(selection);
    EXPECT_EQ(w.filter(), "(false)");
    w.resize(900, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.slotRefreshScheduleData(selection);
    // The filter is split into its terms and sorted, so their order does not matter. Ancestors 1
    // and 2 are included so that the matching leaves can hang in the tree; task 5 has no selected
    // element below it and is absent.
    QStringList ids = w.filter().split("or");
    for (QString &s : ids)
        s = s.trimmed();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"(id = 1)", "(id = 2)", "(id = 3)", "(id = 4)"}));
    QStringList names;
    auto *model = w.tableView()->model();
    // A std::function because the lambda calls itself by name. Texts come from column 1, while the
    // descent uses column 0 as the parent of the child rows.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            names << model->index(r, 1, parent).data().toString();
            walk(model->index(r, 0, parent));
        }
    };
    walk(QModelIndex());
    names.sort();
    EXPECT_EQ(names, QStringList({"一层", "一层墙", "一层柱", "主体结构"}));
    saveControlShot(&w, "zyvviewer_schedule_info.png");
    // An empty selection in a visible window must clear the earlier filter, not keep it.
    QHash<quint64, EdoNode *> none;
    w.slotRefreshScheduleData(none);
    EXPECT_EQ(w.filter(), "(false)");
    w.hide();
    // The filter was reset just before, so "(false)" afterwards shows that the hidden window
    // ignored a selection that would otherwise match four tasks.
    w.slotRefreshScheduleData(selection);
    EXPECT_EQ(w.filter(), "(false)");
}

} // namespace
