// The tracking-detail query page: states and button enabling, the filter
// kept across rebuilds, selection with the model view, header sorting with
// the row buttons, the spreadsheet export and the report slots.
#include "OnModal.h"
#include <MatterManageReportDialog.h>
#include <MatterPrintReportDlg.h>
#include "QueryGridFixture.h"

#include <Edo.h>
#include <KRVMessages.h>
#include <KRVCustomComboBox.h>
#include <MatterFilterData.h>
#include <MatterFilterDialog.h>
#include <MatterViewSetting.h>
#include <QueryTrackDetailActions.h>
#include <PrintEdoInfoDialog.h>
#include <ProgressBar.h>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>
#include <QueryTrackDetail.h>
#include <TestPaths.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {


// What a message box showed; its first button is pressed.
struct BoxSeen
{
    // Both strings stay empty when no box comes up, so a test has to check the watcher's seen flag
    // as well as these.
    QString title, text;
    // Texts in the order QMessageBox returns its buttons. They are appended, so a BoxSeen serves
    // for one box; a second one would add to the first one's list.
    QStringList buttons;
};

// The returned callback keeps a reference to the caller's BoxSeen, which therefore has to outlive
// the OnModal that holds the callback.
std::function<void(QMessageBox *)> recordBox(BoxSeen &seen)
{
    return [&seen](QMessageBox *box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton *b : box->buttons())
            seen.buttons.append(b->text());
        // The click comes last because it ends the box's modal loop and lets the blocked call
        // under test go on. A box without buttons would give a null pointer here.
        box->buttons().value(0)->click();
    };
}

// The fields of one CSV line, with quoted fields holding commas and line breaks.
QList<QStringList> parseCsv(const QString &text)
{
    // A one-pass scanner with `quoted` as its state; despite the singular above, it returns the
    // rows of the whole text. For example `"a,""b""",c` becomes one row with the two fields
    // `a,"b"` and `c`.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character. It has to be
            // tested before the closing quote, and the bounds check keeps a quote at the very end
            // of the text from reading past it.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                // Skips the second quote of the pair, which would otherwise be taken as the end of
                // the field.
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                // Commas and line breaks are plain content while quoted, which keeps a multi-line
                // procedure cell in one field.
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell.clear();
        } else if (c == QLatin1Char('\n')) {
            // A line break ends the cell and then the row, so an empty line yields a row with one
            // empty field.
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
        } else if (c != QLatin1Char('\r')) {
            // A carriage return outside quotes is dropped, so CRLF and LF line ends give the same
            // rows.
            cell += c;
        }
    }
    // Takes in a last line without a line break. After a final line break both are empty and no
    // extra row appears, while a text ending in `a,` still gets its empty second field.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

// Remembers the report dialogs it would open.
class ReportProbe : public QueryTrackDetail
{
public:
    // Ids in call order, so comparing the whole list also shows that a hook ran once and not
    // twice.
    QList<quint64> managed, printed;

protected:
    // The page's report slots end in these two virtual hooks. Overriding them keeps the slots' own
    // check for a current component in play while no modal dialog opens.
    void openReportManage(const QVTRecord &detail) override { managed.append(detail.id64()); }
    void openPrintReport(const QVTRecord &detail) override { printed.append(detail.id64()); }
};

} // namespace

// Shared set-up for the page tests. Hooks and signal connections write into `prompts` and
// `enabling`, which tests clear just before the step they want to observe; the helpers read the
// grid through its model, so they see rows as filtered and sorted.
class QueryTrackDetailTest : public QueryGridFixture
{
protected:
    void SetUp() override
    {
        QueryGridFixture::SetUp();
        // The hook captures this fixture, so it must be taken out again before the fixture is
        // destroyed.
        setPromptHook([this](const QString &text, bool, QWidget *) { prompts.append(text); });
    }
    void TearDown() override
    {
        setPromptHook({});
        // The chooser is static and outlives the page. Tests install lambdas that refer to their
        // local variables, so one left in place would dangle in the next test.
        QueryTrackDetail::setSaveFileChooser({});
        QueryGridFixture::TearDown();
    }
    // The page shown, with its enabling signals logged as "name=0/1".
    void show(QueryTrackDetail &page)
    {
        // Builds one logging slot per signal. The bool is formatted as a number, so a call with
        // true logs for example `excel=1`. The slots write to this fixture, so the page must not
        // outlive it.
        const auto log = [this](const char *name) {
            return [this, name](bool on) { enabling.append(QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(on)); };
        };
        QObject::connect(&page, &QueryTrackDetail::sigSetBtnExportExlEnabled, log("excel"));
        QObject::connect(&page, &QueryTrackDetail::sigSetBtnConditionFilterEnabled, log("filter"));
        QObject::connect(&page, &QueryTrackDetail::sigSetBtnComponentDetailEnabled, log("component"));
        QObject::connect(&page, &QueryTrackDetail::sigSetBtnViewSettiingEnabled, log("view"));
        QObject::connect(&page, &QueryTrackDetail::sigSetBtnExportQRCodeEnabled, log("qr"));
        // The fixed, low window matters to the button checks: in a grid of some forty rows a part
        // of them is out of view.
        page.resize(1200, 400);
        page.show();
        QApplication::processEvents();
    }
    // Names in the order the grid shows them, read from the row nodes and not from the project
    // table, so that filtering and sorting are visible in the result.
    QStringList names(QueryTrackDetail &page) const
    {
        QStringList out;
        QVTGridDataSourceModel *m = page.detailModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->rowNode(m->index(r, 0))->record().asString(QStringLiteral("name")));
        return out;
    }
    // Finds a column by its header caption and returns -1 when there is none, which the caller has
    // to check before using it as an index.
    int column(QueryTrackDetail &page, const QString &caption) const
    {
        QVTGridDataSourceModel *m = page.detailModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    void selectRow(QueryTrackDetail &page, const QString &name)
    {
        QVTGridDataSourceModel *m = page.detailModel();
        // Takes the first row with that name, so names should be unique in the grid.
        const int r = names(page).indexOf(name);
        // In a helper this assertion leaves just the helper; the calling test goes on with the row
        // unselected.
        ASSERT_GE(r, 0) << name.toStdString();
        // The plain Select flag adds to what is selected already, so repeated calls build a
        // selection of several rows. Clear the selection model first to start anew.
        page.tableView()->selectionModel()->select(m->index(r, 1), QItemSelectionModel::Select);
    }
    QStringList selectedNames(QueryTrackDetail &page) const
    {
        QStringList out;
        for (const QVTRecord &r : page.tableView()->selectedRecords())
            out.append(r.asString(QStringLiteral("name")));
        return out;
    }
    // Row -> id of the buttons in the column, for the rows that have one.
    QMap<int, quint64> buttons(QueryTrackDetail &page, int column) const
    {
        // Rows without a widget in the column are absent from the map, so its size is the number
        // of buttons that exist now, not the number of rows.
        QMap<int, quint64> out;
        QVTGridDataSourceModel *m = page.detailModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (QWidget *w = page.tableView()->indexWidget(m->index(r, column)))
                out.insert(r, w->property("ID").toULongLong());
        return out;
    }
    void expectButtonsOnTheirRows(QueryTrackDetail &page)
    {
        QVTGridDataSourceModel *m = page.detailModel();
        // Checks both button columns. It is meant for grids taller than the view, since it demands
        // at least one button but fewer buttons than rows; a short grid with a button in each row
        // would fail.
        for (int c : {page.dataMgr()->detailColumn(), page.dataMgr()->qrColumn()}) {
            const QMap<int, quint64> b = buttons(page, c);
            ASSERT_FALSE(b.isEmpty());
            EXPECT_LT(b.size(), m->rowCount());
            // Compares the id stored on the button with the record now in that row. After a sort,
            // a button left behind on its old row would carry another record's id.
            for (auto it = b.cbegin(); it != b.cend(); ++it)
                EXPECT_EQ(it.value(), m->rowNode(m->index(it.key(), 0))->record().id64()) << it.key();
        }
    }
    // Accepts the filter dialog with the code condition set to the text.
    void filterByCode(QueryTrackDetail &page, const QString &code)
    {
        // The watcher must exist before the slot is called, because the slot blocks in the modal
        // dialog until the callback accepts it.
        OnModal<MatterFilterDialog> answer([&](MatterFilterDialog *d) {
            d->checkBox(d->condition(QStringLiteral("code")))->setChecked(true);
            d->textEdit(d->condition(QStringLiteral("code")))->setText(code);
            d->slotOK();
        });
        page.slotConditionFilter();
        // Without this check a dialog that never opened would look like a filter that had no
        // effect.
        EXPECT_TRUE(answer.seen);
    }
    void addComponents(quint64 plan, const QString &prefix, int n, int firstOrder = 1)
    {
        // Component i is named with a two-digit number and gets code K and i: with prefix 墩 and n
        // = 3 that gives 墩00, 墩01, 墩02 with codes K0, K1, K2. The padding keeps names in number
        // order when sorted as text.
        for (int i = 0; i < n; ++i) {
            const quint64 c =
                data.addComponent(plan, QStringLiteral("%1%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0')), firstOrder + i)
                    .id64();
            // The code goes in by a separate write to the project table, so call this before the
            // page loads the plan or update the page afterwards.
            project()->table(QStringLiteral("matter_track_detail")).findByID64(c).setAsString(QStringLiteral("code"),
                                                                                             QStringLiteral("K%1").arg(i));
            // The element id is derived from the component id, so no two components made here
            // share an element.
            data.addElement(c, 5000 + c);
            // A row for each procedure, tracked by member u2, so renaming that member changes the
            // text of these cells.
            for (quint64 p : data.procedureIds)
                data.addProcedureRow(c, p, QStringLiteral("u2"));
        }
    }
    // Texts passed to the prompt hook, in order of arrival.
    QStringList prompts;
    // The log of the five signals connected by show(). Exact comparisons in the tests depend on
    // the order of emission as well as on the values.
    QStringList enabling;
};

TEST_F(QueryTrackDetailTest, StatesAndButtonEnabling)
{
    QueryTrackDetail page;
    show(page);
    EXPECT_EQ(page.objectName(), QStringLiteral("QueryTrackDetail"));
    EXPECT_EQ(page.windowTitle(), QStringLiteral("QueryTrackDetail"));

    page.updateDetails(QVTRecordList::create());
    // With no plans the five signals arrive in exactly this order; the comparison fails if the
    // page emits them in another one.
    EXPECT_EQ(enabling, (QStringList{"excel=0", "qr=0", "filter=0", "view=0", "component=0"}));
    EXPECT_TRUE(page.tableView()->isHidden());
    EXPECT_FALSE(page.tempTableView()->isHidden());
    EXPECT_TRUE(page.isActive());

    enabling.clear();
    page.updateDetails(plans({data.planId}));
    QApplication::processEvents();
    // The qr and component buttons are missing here because they depend on a selection, and
    // loading plans selects nothing.
    EXPECT_EQ(enabling, (QStringList{"excel=1", "filter=1", "view=1"}));
    EXPECT_FALSE(page.tableView()->isHidden());
    EXPECT_TRUE(page.tempTableView()->isHidden());
    EXPECT_TRUE(page.detailSource()->active());
    EXPECT_EQ(names(page), (QStringList{"桩1", "桩2"}));
    EXPECT_EQ(buttons(page, page.dataMgr()->detailColumn()).size(), 2);
    // the progress window is gone
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ProgressBar *>(w) && w->isVisible());

    enabling.clear();
    selectRow(page, QStringLiteral("桩2"));
    EXPECT_EQ(enabling, (QStringList{"qr=1", "component=0"}));
    enabling.clear();
    // Clearing the selection has to switch the qr button off again; the component signal is sent
    // on this change too, although its value stays 0.
    page.tableView()->selectionModel()->clear();
    EXPECT_EQ(enabling, (QStringList{"qr=0", "component=0"}));

    enabling.clear();
    page.updateDetails(QVTRecordList::create());
    // Going back to no plans sends the five signals again, even for buttons that were already
    // disabled.
    EXPECT_EQ(enabling.size(), 5);
    EXPECT_TRUE(page.tableView()->isHidden());
    EXPECT_FALSE(page.tempTableView()->isHidden());
    // without plans the filter does nothing and the grid operations neither
    OnModal<QDialog> none([](QDialog *d) { d->reject(); });
    // The watcher above matches QDialog, so it would catch and reject a dialog of any derived type
    // instead of leaving the test hanging.
    page.slotConditionFilter();
    page.slotExportExl();
    page.slotDoubleClickedHeader(2);
    // Gives a dialog opened from a queued event the chance to appear before the check.
    QApplication::processEvents();
    EXPECT_FALSE(none.seen);
    // The early return leaves no filter dialog behind, so the page holds no filter for the next
    // plans.
    EXPECT_EQ(page.filterDialog(), nullptr);
}

TEST_F(QueryTrackDetailTest, AFilterAcceptedEarlierAppliesToNewPlansAndCancelRestoresChecks)
{
    // The second plan belongs to the same item as the first; a filter is kept across plans within
    // an item but dropped when the item changes.
    const quint64 second = data.addPlan(QStringLiteral("跟踪计划2"), data.itemId, 2).id64();
    addComponents(second, QStringLiteral("墩"), 3);
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    EXPECT_EQ(names(page), (QStringList{"桩1", "桩2"}));

    // codes: the standard set has none, the second plan K0, K1, K2
    project()->table(QStringLiteral("matter_track_detail")).findByID64(data.componentIds[1]).setAsString(
        QStringLiteral("code"), QStringLiteral("K1"));
    // Reloads after the code was written to the project table, so that 桩2 with K1 is in the grid
    // before filtering.
    page.updateDetails(plans({data.planId}));
    filterByCode(page, QStringLiteral("K1"));
    EXPECT_EQ(names(page), (QStringList{"桩2"}));
    // The one remaining row sits at index 0 and has its button there, not at the index it had
    // before the filter.
    EXPECT_EQ(buttons(page, page.dataMgr()->qrColumn()).keys(), QList<int>{0});

    // new plans: the filter applies without the dialog
    {
        OnModal<QDialog> none([](QDialog *d) { d->reject(); });
        page.updateDetails(plans({data.planId, second}));
        QApplication::processEvents();
        EXPECT_FALSE(none.seen);
    }
    // K1 belongs to 桩2 by the write above and to 墩01 as the component with i = 1 of the second
    // plan.
    EXPECT_EQ(names(page), (QStringList{"桩2", "墩01"}));

    // cancelled: the checks are back as they were, the filter stays
    MatterFilterDialog *dlg = page.filterDialog();
    // An assertion and not an expectation, because the pointer is dereferenced below.
    ASSERT_NE(dlg, nullptr);
    OnModal<MatterFilterDialog> cancel([](MatterFilterDialog *d) {
        d->checkBox(d->condition(QStringLiteral("code")))->setChecked(false);
        d->checkBox(d->condition(QStringLiteral("name")))->setChecked(true);
        d->slotCancel();
    });
    // The callback turns the code check off and the name check on before cancelling, so both
    // directions of the restore are covered.
    page.slotConditionFilter();
    EXPECT_TRUE(cancel.seen);
    EXPECT_TRUE(dlg->checkBox(dlg->condition(QStringLiteral("code")))->isChecked());
    EXPECT_FALSE(dlg->checkBox(dlg->condition(QStringLiteral("name")))->isChecked());
    EXPECT_EQ(names(page), (QStringList{"桩2", "墩01"}));
    // The same dialog object is kept, since it carries the accepted conditions from one opening to
    // the next.
    EXPECT_EQ(page.filterDialog(), dlg);
}

TEST_F(QueryTrackDetailTest, TrackerNamesComeFromTheComponentsProcedureRows)
{
    const quint64 second = data.addPlan(QStringLiteral("跟踪计划2"), data.itemId, 2).id64();
    const quint64 empty = data.addPlan(QStringLiteral("跟踪计划3"), data.itemId, 3).id64();
    const quint64 c = data.addComponent(second, QStringLiteral("墩"), 1).id64();
    // Gives u4 a name. No member is added for u9, so it serves as the unknown id in the next row.
    data.addMember(QStringLiteral("赵六"), QStringLiteral("u4"));
    // unknown ids drop out, each name once, in the order met
    data.addProcedureRow(c, data.procedureIds[0], QStringLiteral("u4,u9,u1"));
    // Repeats u4 in a second procedure row. Read in order, the ids are u4, u9, u1, u2, u4, which
    // leaves 赵六, 张三, 李四.
    data.addProcedureRow(c, data.procedureIds[1], QStringLiteral("u2,u4"));
    struct Case
    {
        QList<quint64> plans;
        QStringList names;
    };
    // With both plans, 张三 comes first from the first plan and is not repeated when the second plan
    // names that member again. A plan without components gives an empty list, not the names of the
    // plans before it.
    const Case cases[] = {
        {{data.planId}, {"张三"}},
        {{second}, {"赵六", "张三", "李四"}},
        {{data.planId, second}, {"张三", "赵六", "李四"}},
        {{empty}, {}},
    };
    QueryTrackDetail page;
    show(page);
    for (const Case &k : cases) {
        QVTRecordList list = QVTRecordList::create();
        for (quint64 id : k.plans)
            list.add(record("matter_track", id));
        page.updateDetails(list);
        EXPECT_EQ(page.trackerNames(), k.names) << k.plans.size();
    }

    // the dialog's tracker choice is filled from them
    page.updateDetails(plans({second}));
    // The last case left the page on the empty plan, hence the update just above. The names are
    // checked by containment, so further entries in the box do not matter.
    QStringList offered;
    OnModal<MatterFilterDialog> look([&](MatterFilterDialog *d) {
        KRVCustomComboBox *box = d->trackerBox(d->condition(QStringLiteral("tracker")));
        for (int i = 0; i < box->count(); ++i)
            offered.append(box->itemText(i));
        d->slotCancel();
    });
    page.slotConditionFilter();
    for (const QString &n : QStringList{"赵六", "张三", "李四"})
        EXPECT_TRUE(offered.contains(n)) << n.toStdString();
}

TEST_F(QueryTrackDetailTest, SelectionGoesBothWaysAndFilteredRowsStayUnselected)
{
    QueryTrackDetail page;
    show(page);
    // Collects the sets of element ids sent out; the test looks at the last one, since a selection
    // change may send more than one.
    QList<QSet<quint64>> highlighted;
    QObject::connect(&page, &QueryTrackDetail::sigHighlightEdos,
                     [&](const QSet<quint64> &ids) { highlighted.append(ids); });
    page.updateDetails(plans({data.planId}));
    selectRow(page, QStringLiteral("桩2"));
    ASSERT_FALSE(highlighted.isEmpty());
    EXPECT_EQ(highlighted.last(), QSet<quint64>{1001});
    EXPECT_EQ(page.selectedEdos(), QSet<quint64>{1001});

    // from the model view: rows of the elements, each once; 0 and unknown ids ignored
    data.addElement(data.componentIds[0], 1002);
    struct Case
    {
        QList<quint64> edos;
        QStringList rows;
    };
    // In the third case 1000 and 1002 both belong to 桩1, so the row must not be counted twice. The
    // empty set has to clear the selection left by the case before it.
    const Case cases[] = {
        {{1000}, {"桩1"}},
        {{1001, 0, 999999}, {"桩2"}},
        {{1000, 1002, 1001}, {"桩1", "桩2"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        // The node pointers are null throughout, so the rows can be found from the hash's keys
        // alone.
        QHash<quint64, EdoNode *> nodes;
        for (quint64 id : c.edos)
            nodes.insert(id, nullptr);
        highlighted.clear();
        page.slotSelectedEdos(nodes);
        EXPECT_EQ(selectedNames(page), c.rows) << c.edos.size();
    }

    // a row hidden by the filter is not selected
    filterByCode(page, QStringLiteral("none"));
    // No component had this code when the filter was accepted. Setting it on the first one and
    // updating makes the kept filter show 桩1 and hide 桩2.
    project()->table(QStringLiteral("matter_track_detail")).findByID64(data.componentIds[0]).setAsString(
        QStringLiteral("code"), QStringLiteral("none"));
    page.updateDetails(plans({data.planId}));
    ASSERT_EQ(names(page), QStringList{"桩1"});
    QHash<quint64, EdoNode *> both{{1000, nullptr}, {1001, nullptr}};
    // Element 1001 leads to 桩2, which has no row in the filtered grid; the call must still select
    // the row that is there.
    page.slotSelectedEdos(both);
    EXPECT_EQ(selectedNames(page), QStringList{"桩1"});
}

TEST_F(QueryTrackDetailTest, TheComponentButtonNeedsOneComponentWithChildren)
{
    // 桩1: element 1000 with a child; 桩2: element 1001 without
    auto *withChildren = new Edo(1000, 0);
    auto *child = new Edo(1100, 0);
    // This child is what makes 1000 count as an element with children; 1001 is added to the
    // manager without one.
    withChildren->addChild(child);
    manager.addEdo(withChildren);
    manager.addEdo(child);
    manager.addEdo(new Edo(1001, 0));
    // One of its two elements has children, so a disabled button here shows that the number of
    // elements counts and not just whether one has children.
    const quint64 two = data.addComponent(data.planId, QStringLiteral("桩3"), 3).id64();
    data.addElement(two, 1000);
    data.addElement(two, 1001);
    const quint64 missing = data.addComponent(data.planId, QStringLiteral("桩4"), 4).id64();
    // No Edo with this id is added to the manager, so the lookup for this component finds nothing.
    data.addElement(missing, 4242);
    data.addComponent(data.planId, QStringLiteral("桩5"), 5);

    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    struct Case
    {
        QStringList rows;
        bool enabled;
    };
    const Case cases[] = {
        {{"桩1"}, true},
        {{"桩2"}, false},          // no children
        {{"桩3"}, false},          // two elements
        {{"桩4"}, false},          // element not in the model
        {{"桩5"}, false},          // no element
        {{"桩1", "桩2"}, false},   // two rows
    };
    for (const Case &c : cases) {
        // The selection is cleared before the log, so that the signals of the clearing do not mix
        // with those of the case.
        page.tableView()->selectionModel()->clear();
        enabling.clear();
        for (const QString &r : c.rows)
            selectRow(page, r);
        ASSERT_FALSE(enabling.isEmpty());
        // Takes the last value because each added row logs one. For 桩1 and 桩2 the first selection
        // enables the button and the second must disable it again.
        EXPECT_EQ(enabling.filter(QStringLiteral("component=")).last(),
                  QStringLiteral("component=%1").arg(c.enabled))
            << c.rows.join(',').toStdString();
    }
}

TEST_F(QueryTrackDetailTest, HeaderDoubleClickSortsAndTheButtonsFollow)
{
    // names run against the order numbers, enough rows to scroll
    for (int i = 0; i < 40; ++i)
        data.addComponent(data.planId, QStringLiteral("墩%1").arg(99 - i), 10 + i);
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    // The added names run from 墩99 with order 10 down to 墩60 with order 49. By order number the
    // two standard rows come first, so 墩99 is at index 2.
    ASSERT_EQ(names(page).value(2), QStringLiteral("墩99"));
    // Selects a row just to show below that sorting leaves no selection behind.
    selectRow(page, QStringLiteral("墩98"));

    const int nameColumn = column(page, QStringLiteral("跟踪名称"));
    // Column 0 is refused as well as the -1 of a caption that was not found.
    ASSERT_GT(nameColumn, 0);
    QHeaderView *header = page.tableView()->header();
    // The point lies 5 pixels inside the section, because Qt takes a strip at a section's border
    // as the resize handle.
    const QPoint at(header->sectionViewportPosition(nameColumn) + 5, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // the double click leaves the button down in Qt's own state
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    QStringList sorted = names(page);
    // QString compares by code unit here, and 墩 sorts before 桩. So the order is 墩60 to 墩99 at
    // indexes 0 to 39, then 桩1 and 桩2 at 40 and 41.
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(sorted.first(), QStringLiteral("墩60"));
    EXPECT_TRUE(page.tableView()->selectedRecords().isEmpty());
    expectButtonsOnTheirRows(page);

    // scrolled to the end: the rows come in with their buttons
    page.tableView()->verticalScrollBar()->setValue(page.tableView()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    expectButtonsOnTheirRows(page);
    // With the view at its end, the last row must have a button and row 0, now out of view, must
    // have none: buttons go with the visible rows and do not pile up.
    const int last = page.detailModel()->rowCount() - 1;
    EXPECT_TRUE(buttons(page, page.dataMgr()->qrColumn()).contains(last));
    EXPECT_FALSE(buttons(page, page.dataMgr()->qrColumn()).contains(0));

    // a button that moved to another row prints that row's label
    QString labelName;
    // The runner takes the place of running the label dialog, so the click below returns at once.
    // It reads the lines the label would show and answers Rejected, as a cancelled dialog would.
    QueryTrackDetailActions::setLabelDialogRunner([&](PrintEdoInfoDialog &d) {
        for (const auto &line : d.shownLines())
            if (line.first.startsWith(QStringLiteral("跟踪名称")))
                labelName = line.second;
        return int(QDialog::Rejected);
    });
    // (the last rows are 桩1 and 桩2, whose elements are not in the model)
    const int pier = sorted.indexOf(QStringLiteral("墩99"));
    // The cast gives null both when the cell has no widget and when it is no push button. 墩99 is
    // third from the end, so it is within the scrolled view.
    auto *print = qobject_cast<QPushButton *>(
        page.tableView()->indexWidget(page.detailModel()->index(pier, page.dataMgr()->qrColumn())));
    ASSERT_NE(print, nullptr);
    print->click();
    // The runner refers to the local `labelName` and is static, so it is reset while that variable
    // still exists.
    QueryTrackDetailActions::setLabelDialogRunner({});
    EXPECT_EQ(labelName, QStringLiteral("墩99"));

    // a negative section sorts nothing
    page.slotDoubleClickedHeader(-1);
    EXPECT_EQ(names(page), sorted);
}

TEST_F(QueryTrackDetailTest, TheReportSlotsNeedACurrentComponent)
{
    ReportProbe page;
    show(page);
    page.updateDetails(plans({data.planId}));
    struct Case
    {
        // Both slots are called through a member pointer of the base class on the probe object, so
        // its overridden hooks still apply.
        void (QueryTrackDetail::*slot)();
        QString title;
        QStringList buttons;
    };
    // Looked up in Qt's own translation context, so the expected text matches the standard button
    // whichever translation is loaded; the mnemonic `&` is part of it.
    const QString yes = QApplication::translate("QPlatformTheme", "&Yes");
    const Case cases[] = {
        {&QueryTrackDetail::slotReportManage, QStringLiteral("提示"), {"确定"}},
        {&QueryTrackDetail::slotPrintReport, QStringLiteral("信息"), {yes}},
    };
    for (const Case &c : cases) {
        BoxSeen seen;
        OnModal<QMessageBox> answer(recordBox(seen));
        (page.*c.slot)();
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, QStringLiteral("没有选中任何构件跟踪明细！"));
        EXPECT_EQ(seen.buttons, c.buttons);
    }
    // The message box alone is not enough: the slots must also return before reaching the hooks.
    EXPECT_TRUE(page.managed.isEmpty());
    EXPECT_TRUE(page.printed.isEmpty());

    // with a current row the dialogs get its component
    page.detailSource()->setCurrentRecord(page.dataMgr()->tempTable().findByID64(data.componentIds[1]));
    // The current record was set on the data source and no row was selected, so the slots go by
    // the current record and not by the selection.
    page.slotReportManage();
    page.slotPrintReport();
    EXPECT_EQ(page.managed, QList<quint64>{data.componentIds[1]});
    EXPECT_EQ(page.printed, QList<quint64>{data.componentIds[1]});
}

// The page's own report slots open the two report dialogs, without a
// parent, on the current component.
TEST_F(QueryTrackDetailTest, TheReportSlotsOpenTheReportDialogsOnTheComponent)
{
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    page.detailSource()->setCurrentRecord(page.dataMgr()->tempTable().findByID64(data.componentIds[1]));
    // Starts true and is and-ed in both callbacks, so a single dialog with a parent makes it false
    // for good.
    quint64 managed = 0, printed = 0;
    bool orphans = true;
    {
        // Each watcher lives in its own block, so the first is gone before the second dialog
        // opens. The id is read inside the callback, while the dialog still exists.
        OnModal<MatterManageReportDialog> answer([&](MatterManageReportDialog *d) {
            managed = d->trackDetail().id64();
            orphans = orphans && !d->parentWidget();
            // Rejecting ends the dialog's modal loop; without it the slot would not return.
            d->reject();
        });
        page.slotReportManage();
        EXPECT_TRUE(answer.seen);
    }
    {
        OnModal<MatterPrintReportDlg> answer([&](MatterPrintReportDlg *d) {
            printed = d->trackDetail().id64();
            orphans = orphans && !d->parentWidget();
            d->reject();
        });
        page.slotPrintReport();
        EXPECT_TRUE(answer.seen);
    }
    EXPECT_EQ(managed, data.componentIds[1]);
    EXPECT_EQ(printed, data.componentIds[1]);
    EXPECT_TRUE(orphans);
}

TEST_F(QueryTrackDetailTest, TheSpreadsheetReadBackEqualsTheGrid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));

    const QString file = dir.filePath(QStringLiteral("构件跟踪.xls"));
    // Replaces the file dialog by a fixed path. The lambda refers to `file`, which lives to the
    // end of the test.
    QueryTrackDetail::setSaveFileChooser([&] { return file; });
    BoxSeen seen;
    {
        OnModal<QMessageBox> answer(recordBox(seen));
        page.slotExportExl();
        EXPECT_TRUE(answer.seen);
    }
    EXPECT_EQ(seen.title, QStringLiteral("提示"));
    EXPECT_EQ(seen.text, QStringLiteral("导出成功！"));
    EXPECT_EQ(seen.buttons, QStringList{"确定"});

    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // The file is read back by an independent program, ssconvert from Gnumeric, which must be
    // installed. If it can't be started, the wait below returns false and the test stops there.
    QProcess convert;
    convert.start(QStringLiteral("ssconvert"), {file, csv});
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QStringList> sheet = parseCsv(QString::fromUtf8(in.readAll()));

    QVTGridDataSourceModel *m = page.detailModel();
    QList<QStringList> grid;
    QStringList captions;
    QList<int> shown;
    // Hidden columns are left out of the expected table, so the export must skip them too and keep
    // the order of the model's columns.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!page.tableView()->isColumnHidden(c))
            shown.append(c);
    for (int c : shown)
        captions.append(m->headerData(c, Qt::Horizontal).toString());
    // The captions form the first row, which puts grid row r at index r + 1 in both tables.
    grid.append(captions);
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c : shown)
            row.append(m->data(m->index(r, c)).toString());
        grid.append(row);
    }
    // The sizes are asserted, not just expected, because the loops below index both tables with
    // the same numbers.
    ASSERT_EQ(sheet.size(), grid.size());
    for (int r = 0; r < grid.size(); ++r) {
        ASSERT_EQ(sheet[r].size(), grid[r].size()) << r;
        for (int c = 0; c < grid[r].size(); ++c)
            EXPECT_EQ(sheet[r][c], grid[r][c]) << r << "," << c;
    }
    // procedure cells keep their lines
    EXPECT_TRUE(grid[1].join('|').contains(QStringLiteral("跟踪人:\n张三")));
}

TEST_F(QueryTrackDetailTest, AFailedExportSaysWhyAndACancelledOneSaysNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    struct Case
    {
        QString file;
        // Whether a message box must appear. A null path stands for a cancelled chooser and must
        // pass without one.
        bool box;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing/folder/a.xls")), true},
        {dir.path(), true}, // a folder
        {QString(), false}, // cancelled
    };
    for (const Case &c : cases) {
        // The lambda refers to the loop's case, so it is replaced in each round before that
        // reference matters again.
        QueryTrackDetail::setSaveFileChooser([&] { return c.file; });
        BoxSeen seen;
        OnModal<QMessageBox> answer(recordBox(seen));
        page.slotExportExl();
        // Lets a box that was merely queued show up, which matters most for the cancelled case,
        // where none may appear.
        QApplication::processEvents();
        EXPECT_EQ(answer.seen, c.box) << c.file.toStdString();
        if (c.box) {
            EXPECT_NE(seen.text, QStringLiteral("导出成功！"));
            EXPECT_TRUE(seen.text.startsWith(QStringLiteral("导出失败："))) << seen.text.toStdString();
            // The text must be longer than its fixed prefix, so the reason may not be empty.
            EXPECT_GT(seen.text.size(), QStringLiteral("导出失败：").size());
        }
    }
    // The export must not create the missing folders on its way to failing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/folder/a.xls"))));
}

TEST_F(QueryTrackDetailTest, ViewSettingsRebuildTheProcedureCellsOnlyOnOk)
{
    QueryTrackDetail page;
    show(page);
    // Text of the first row in the first procedure column. The column is looked up anew on each
    // call, because a rebuild may change the map of columns.
    const auto cell = [&] {
        QVTGridDataSourceModel *m = page.detailModel();
        return m->data(m->index(0, page.dataMgr()->procedureColumns().firstKey())).toString();
    };
    // hidden grid: the flags stay
    page.updateDetails(QVTRecordList::create());
    OnModal<MatterViewSetting> hidden([](MatterViewSetting *d) {
        d->setTrackerShown(false);
        d->okButton()->click();
    });
    // OK is pressed here, yet without a visible grid the settings must not be taken over.
    page.slotViewSetting();
    EXPECT_TRUE(hidden.seen);
    EXPECT_TRUE(page.dataMgr()->showTracker);

    page.updateDetails(plans({data.planId}));
    ASSERT_TRUE(cell().contains(QStringLiteral("跟踪人")));
    struct Case
    {
        bool ok;
        bool tracker;
    };
    // The order matters: Cancel runs while the tracker is still shown and must leave it so, then
    // OK hides it. The other way round, the cancelled case would start from a hidden tracker.
    for (const Case &c : {Case{false, true}, Case{true, false}}) {
        OnModal<MatterViewSetting> answer([&](MatterViewSetting *d) {
            d->setTrackerShown(false);
            (c.ok ? d->okButton() : d->cancelButton())->click();
        });
        page.slotViewSetting();
        EXPECT_TRUE(answer.seen);
        // The flag and the cell text are checked together, so a changed flag without rebuilt cells
        // fails, as does the reverse.
        EXPECT_EQ(page.dataMgr()->showTracker, c.tracker);
        EXPECT_EQ(cell().contains(QStringLiteral("跟踪人")), c.tracker) << c.ok;
        EXPECT_TRUE(page.detailSource()->active());
    }
    // the settings survive a rebuild
    page.updateDetails(plans({data.planId}));
    EXPECT_FALSE(cell().contains(QStringLiteral("跟踪人")));
    EXPECT_EQ(buttons(page, page.dataMgr()->detailColumn()).size(), 2);
}

TEST_F(QueryTrackDetailTest, AFailedRebuildShowsWhyAndLeavesTheQueryUsable)
{
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    // a filter on a procedure's planned finish, accepted
    const quint64 procedure = data.procedureIds[2];
    OnModal<MatterFilterDialog> answer([&](MatterFilterDialog *d) {
        // Checks the planned-finish conditions that have records to choose from; the assertion on
        // the filter text then makes sure that the chosen procedure is among them.
        for (MatterFilterData *c : d->conditions())
            if (c->fieldName == QLatin1String("plan_end_date") && c->records.size() > 0)
                d->checkBox(c)->setChecked(true);
        d->slotOK();
    });
    page.slotConditionFilter();
    ASSERT_TRUE(answer.seen);
    // The filter must name this procedure's own column, or removing the procedure would not make
    // the rebuild fail and the rest would test nothing.
    ASSERT_TRUE(page.filterDialog()->filterText().contains(QStringLiteral("_%1_plan_end_date").arg(procedure)));

    // the procedure leaves the item: the kept filter names a column that is gone
    QVTTable crafts = project()->table(QStringLiteral("craft_library"));
    crafts.remove(crafts.findByID64(procedure));
    enabling.clear();
    prompts.clear();
    page.updateDetails(plans({data.planId}));
    // One prompt, not several, and its text has to name the lost column.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("_%1_plan_end_date").arg(procedure))) << prompts[0].toStdString();
    EXPECT_TRUE(page.tableView()->isHidden());
    EXPECT_FALSE(page.tempTableView()->isHidden());
    EXPECT_TRUE(page.isActive());
    EXPECT_TRUE(enabling.contains(QStringLiteral("excel=0")));
    EXPECT_TRUE(enabling.contains(QStringLiteral("qr=0")));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ProgressBar *>(w) && w->isVisible());
    // The dialog holds the filter, so dropping it is what lets the next update succeed; keeping it
    // would run into the same lost column again.
    EXPECT_EQ(page.filterDialog(), nullptr);

    // the next tick shows the rows, unfiltered
    prompts.clear();
    page.updateDetails(plans({data.planId}));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(names(page), (QStringList{"桩1", "桩2"}));
}

TEST_F(QueryTrackDetailTest, PlansOfAnotherItemDropTheFilterOfTheFirst)
{
    // A plan of another item; its grid need not have the procedure columns of the first.
    const quint64 other = data.addPlan(QStringLiteral("钢筋计划"), data.otherItemId, 2).id64();
    data.addComponent(other, QStringLiteral("筋1"), 1);
    QueryTrackDetail page;
    show(page);
    page.updateDetails(plans({data.planId}));
    filterByCode(page, QStringLiteral("x"));
    // No code matches, so the grid is empty. Had the filter survived the change of item, 筋1 would
    // be missing below as well.
    EXPECT_TRUE(names(page).isEmpty());
    prompts.clear();
    page.updateDetails(plans({other}));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(page.filterDialog(), nullptr);
    EXPECT_EQ(names(page), QStringList{"筋1"});
}

TEST_F(QueryTrackDetailTest, TheSamePlansShownAgainReloadOnlyAfterAChange)
{
    const quint64 second = data.addPlan(QStringLiteral("跟踪计划2"), data.itemId, 2).id64();
    addComponents(second, QStringLiteral("墩"), 2);
    QueryTrackDetail page;
    show(page);
    // Counts the resets of the detail source, the sign that the page loaded its rows anew instead
    // of keeping them.
    int reloads = 0;
    QObject::connect(page.detailSource(), &QVTDataSource::resetDone, [&] { ++reloads; });
    const auto shown = [&] { return names(page).join(QLatin1Char(',')); };
    const auto trackerCell = [&] {
        QVTGridDataSourceModel *m = page.detailModel();
        return m->data(m->index(0, page.dataMgr()->procedureColumns().firstKey())).toString();
    };
    QVTTable details = project()->table(QStringLiteral("matter_track_detail"));
    struct Case
    {
        const char *what;
        // Run just before the same page is updated; an empty function means that nothing is
        // touched.
        std::function<void()> change;
        QList<quint64> plans;
        bool reload;
    };
    // The cases build on one another: each compares with the state the one before it left. So
    // "nothing again" shows that the rename was taken in by one reload and does not cause another.
    const Case cases[] = {
        {"nothing changed", [] {}, {data.planId, second}, false},
        {"a component renamed",
         [&] { details.findByID64(data.componentIds[0]).setAsString(QStringLiteral("name"), QStringLiteral("桩一")); },
         {data.planId, second}, true},
        {"nothing again", [] {}, {data.planId, second}, false},
        {"the plans in another order", [] {}, {second, data.planId}, true},
        {"a member renamed",
         [&] {
             QVTTable members = project()->table(QStringLiteral("project_member"));
             members.locate(QStringLiteral("user_cloud_id"), QStringLiteral("u2"))
                 .setAsString(QStringLiteral("name"), QStringLiteral("李四四"));
         },
         {second, data.planId}, true},
        {"a procedure row added", [&] { data.addProcedureRow(data.componentIds[1], data.procedureIds[0]); },
         {second, data.planId}, true},
        {"the model unloaded", [] { EdoManager::notifyUnloaded(); }, {second, data.planId}, true},
    };
    page.updateDetails(plans({data.planId, second}));
    for (const Case &c : cases) {
        c.change();
        // Reset after the change and before the update, so a reset caused by the change itself is
        // not counted.
        reloads = 0;
        QVTRecordList list = QVTRecordList::create();
        for (quint64 id : c.plans)
            list.add(record("matter_track", id));
        page.updateDetails(list);
        // Any number of resets counts as a reload, since one update may reset the source more than
        // once.
        EXPECT_EQ(reloads > 0, c.reload) << c.what;
        // Two standard components and two added ones make four, and the buttons must be there
        // whether or not the rows were reloaded.
        EXPECT_EQ(buttons(page, page.dataMgr()->detailColumn()).size(), 4) << c.what;
    }
    // The last cases name the second plan first, so its rows lead, followed by the renamed 桩一 and
    // 桩2.
    EXPECT_EQ(shown(), QStringLiteral("墩00,墩01,桩一,桩2"));
    // Row 0 is 墩00, whose procedures are tracked by u2, so the cell must show that member's new
    // name.
    EXPECT_TRUE(trackerCell().contains(QStringLiteral("李四四"))) << trackerCell().toStdString();
}

TEST_F(QueryTrackDetailTest, Screenshot)
{
    // Orders 3 to 14, leaving the low numbers to the standard components.
    addComponents(data.planId, QStringLiteral("墩"), 12, 3);
    QueryTrackDetail page;
    show(page);
    page.resize(1500, 420);
    page.updateDetails(plans({data.planId}));
    QApplication::processEvents();
    selectRow(page, QStringLiteral("桩2"));
    // Lets the selection be painted before the picture is taken.
    QApplication::processEvents();
    const QImage picture = page.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // save() returns false when the file can't be written, so a bad artifact path fails the test.
    // The picture itself is not compared with anything.
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-query-page.png"))));
    page.updateDetails(QVTRecordList::create());
    QApplication::processEvents();
    // The second picture shows the page without plans, when the temporary table stands in for the
    // grid.
    EXPECT_TRUE(page.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-query-page-empty.png"))));
}
