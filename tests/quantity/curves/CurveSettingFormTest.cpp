// The curve settings: the resources the tasks reach (once per key, through
// mixtures, a cyclic one included), the search, curves made or extended
// from the chosen resources, the colour cells, and the settings file.
#include "ResCurveFixture.h"

#include <EngineProgress.h>
#include <Global.h>
#include <MirelProject.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <PXMSelectCurveForm.h>
#include <PXMTrendCurveDataSourceEvent.h>
#include <PXMTrendCurveDelegate.h>
#include <PXMTrendCurveSettingForm.h>
#include <ResourceChoices.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QVTGridDataSource.h>
#include <QVTGridDeleteAction.h>
#include <QVTTableView.h>
#include <QVTView.h>

#include <gtest/gtest.h>

using namespace curves;

namespace {

// Lists each row in table order as "code/price", for example "R1/1.5". The price is part of the
// text because two resources in these tests share the code R1 and differ only in price, so the
// code alone could not tell them apart.
QStringList codes(const QVTTable &t)
{
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.records(i).asString(QStringLiteral("code")) + QLatin1Char('/') +
                   QString::number(t.records(i).asFloat(QStringLiteral("market_price")));
    return out;
}

// Reads the view rather than the table, so only the rows left by the current filter appear, in
// their shown order. The price is left out here, which is why R1 can be expected twice.
QStringList viewCodes(const QVTView &v)
{
    QStringList out;
    for (int i = 0; i < v.recordCount(); ++i)
        out << v.records(i).asString(QStringLiteral("code"));
    return out;
}

// "Name|Unit|BudgetType|parent name" of every Dimension row.
QStringList dimensionRows(const QVTTable &d)
{
    QStringList out;
    for (int i = 0; i < d.recordCount(); ++i) {
        // DimensionPID links a member to its curve. A null link, or one that findByID resolves to
        // no record, prints "-", so a curve reads "钢材|t|1|-" and its member "螺纹钢|t|1|钢材".
        const QVTRecord r = d.records(i);
        const QVTRecord parent = r.isNull(QStringLiteral("DimensionPID"))
                                     ? QVTRecord()
                                     : d.findByID(r.asInt64(QStringLiteral("DimensionPID")));
        out << QStringList{r.asString(QStringLiteral("Name")), r.asString(QStringLiteral("Unit")),
                           r.asString(QStringLiteral("BudgetType")),
                           parent.isNull() ? QStringLiteral("-") : parent.asString(QStringLiteral("Name"))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Adds two helpers to the resource fixture: one scripts the answer to the curve picker, the other
// ticks resources in the dialog's table. Tests call both before addDimension, which reads the
// ticks and then opens the picker.
class CurveSettingFormTest : public ResCurveFixture
{
protected:
    // The picker answered with the name, or cancelled for a null name.
    void pickCurve(const char *name, QString *preselected = nullptr)
    {
        // The handler runs after pickCurve has returned, so it captures both pointers by value.
        // The string behind preselected must still exist when the picker opens. A widget that is
        // not the picker is left alone.
        answers->push([name, preselected](QWidget *w) {
            auto *picker = qobject_cast<PXMSelectCurveForm *>(w);
            if (!picker)
                return;
            // Taken before the text is changed below, so it holds the name the dialog itself
            // proposed.
            if (preselected)
                *preselected = picker->curveName();
            // Only a null pointer cancels; an empty string would be entered as a name and
            // confirmed.
            if (!name) {
                picker->reject();
                return;
            }
            picker->comboBox()->setCurrentText(QString::fromUtf8(name));
            picker->doOK();
        });
    }
    // Sets the flag on every row, so codes not in the list lose an earlier tick. Matching is by
    // code alone: "R1" ticks both the row at price 1 and the one at 1.5.
    void select(PXMTrendCurveSettingForm &form, const QStringList &which)
    {
        QVTTable t = form.resourceTable();
        for (int i = 0; i < t.recordCount(); ++i) {
            QVTRecord r = t.records(i);
            r.setAsBoolean(QStringLiteral("Selected"), which.contains(r.asString(QStringLiteral("code"))));
        }
    }
};

TEST_F(CurveSettingFormTest, ResourcesOnceThroughMixturesAndCycles)
{
    resourceChain();
    QVTTable choices = createResourceChoiceTable();
    int maximum = -1;
    // The observer is set through the class, not the progress object, and refers to the local
    // maximum. It has to be replaced by an empty one before this test ends, or later progress
    // would write to a dead variable.
    EngineProgress::setObserver([&](const QString &, int, int max) { maximum = std::max(maximum, max); });
    EngineProgress progress;
    collectResourceChoices(main("schedule").createRecordList(), choices, &progress);
    EngineProgress::setObserver({});
    EXPECT_EQ(maximum, 4); // two tasks + 2
    // R2's components follow it; R12 mixes R2 back, which is not expanded
    // again; R3 has R1's code and name at another price and is listed.
    EXPECT_EQ(codes(choices), QStringList({"R1/1", "R2/2", "R7/3", "R12/4", "R1/1.5"}));

    // Through the dialog: sorted by type, the selection actions enabled.
    PXMTrendCurveSettingForm form(PXMScheduleChartCalcToolkit().model());
    form.loadResources(main("schedule").createRecordList());
    // R7 moves from third place to the front because its type sorts first; the other four keep the
    // order in which they were collected.
    EXPECT_EQ(codes(form.resourceTable()), QStringList({"R7/3", "R1/1", "R2/2", "R12/4", "R1/1.5"}));
    EXPECT_TRUE(form.selectAllAction()->isEnabled());
    EXPECT_EQ(form.budgetType(), 1);
    // Loading again lists every resource once more, not twice.
    form.loadResources(main("schedule").createRecordList());
    EXPECT_EQ(form.resourceTable().recordCount(), 5);
}

// With an empty task list the progress range is 0 + 2 = 2. Seeing that value rather than the
// initial -1 shows that the observer was called even though there was nothing to collect.
TEST_F(CurveSettingFormTest, NoTasksListNothingAndDisableTheSelection)
{
    PXMTrendCurveSettingForm form(PXMScheduleChartCalcToolkit().model());
    int maximum = -1;
    EngineProgress::setObserver([&](const QString &, int, int max) { maximum = std::max(maximum, max); });
    form.loadResources(QVTRecordList::create());
    EngineProgress::setObserver({});
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(form.resourceTable().recordCount(), 0);
    EXPECT_FALSE(form.selectAllAction()->isEnabled());
    EXPECT_FALSE(form.cancelSelectAction()->isEnabled());
}

TEST_F(CurveSettingFormTest, SearchByTextAndTypeAsTable)
{
    resourceChain();
    // A resource whose code holds a single quote and whose name holds a double quote and "%1", the
    // characters most likely to upset a filter built from text. The norm and the usage row below
    // tie it in so that it gets listed.
    QVTRecord odd = namedResource(40, 3, 1.0, QStringLiteral("X'1"), QStringLiteral("机械\"%1"));
    norm(53, 11, 1.0);
    usage(65, 53, 40, 1.0);
    PXMTrendCurveSettingForm form(PXMScheduleChartCalcToolkit().model());
    form.loadResources(main("schedule").createRecordList());
    // Each case gives the search text, the index in the type box (0 shows all types) and the codes
    // expected in view order. Text is trimmed and matched as a substring: " R1 " finds both R1
    // rows and also R12.
    const struct
    {
        const char *text;
        int typeIndex;
        QStringList shown;
    } cases[] = {
        {"", 0, {"R7", "R1", "R2", "R12", "R1", "X'1"}},
        {"   ", 0, {"R7", "R1", "R2", "R12", "R1", "X'1"}}, // blanks only
        {"", 2, {"R1", "R2", "R12", "R1"}},                // 材
        {" R1 ", 0, {"R1", "R12", "R1"}},
        {"r1", 0, {}},                                      // case counts
        {"水泥", 0, {"R12"}},                               // by name
        {"S-R7", 0, {"R7"}},                                // by specification
        {"R1", 1, {}},                                      // 人 has no R1
        {"X'1", 0, {"X'1"}},                                // quote harmless
        {"\"%1", 3, {"X'1"}},
        {"nothing", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        form.typeBox()->setCurrentIndex(c.typeIndex);
        form.searchEdit()->setText(QString::fromUtf8(c.text));
        // Run after both inputs are set, since setting the type box can already refilter the view;
        // this call applies text and type together.
        form.onQueryResource();
        EXPECT_EQ(viewCodes(form.resourceView()), c.shown);
    }
    // The type box alone filters by type.
    form.typeBox()->setCurrentIndex(1);
    // The search box still holds "nothing" from the last case, yet R7 is shown, so a change of
    // type filters without the text. The last case left the index at 0, which makes 1 a real
    // change that the box signals.
    EXPECT_EQ(viewCodes(form.resourceView()), QStringList({"R7"}));
}

TEST_F(CurveSettingFormTest, NewAndExistingCurvesWithColoursAndPrompts)
{
    resourceChain();
    PXMScheduleChartCalcToolkit kit;
    QVTTable d = kit.model().tableByName(QStringLiteral("Dimension"));
    PXMTrendCurveSettingForm form(kit.model());
    form.loadResources(main("schedule").createRecordList());

    form.addDimension();
    // With no row ticked the message comes before any picker, and the Dimension table stays empty.
    EXPECT_EQ(answers->texts, QStringList({"没有资源被选中"}));
    EXPECT_EQ(d.recordCount(), 0);

    // An empty name is refused and the picker stays; then a new curve.
    select(form, {"R1", "R12"});
    EXPECT_TRUE(form.addAction()->isEnabled());
    // Three answers are pushed in the order they are used: the empty name, Yes for the message it
    // causes, then the valid name for the picker that stayed open.
    answers->push([](QWidget *w) {
        if (auto *picker = qobject_cast<PXMSelectCurveForm *>(w)) {
            picker->comboBox()->setCurrentText(QString());
            // Queued so that this handler returns first. A direct doOK would open the message from
            // inside the handler, before this answer is finished.
            QMetaObject::invokeMethod(picker, "doOK", Qt::QueuedConnection);
        }
    });
    answers->yes(); // the prompt over the picker
    pickCurve("钢材'%1\"");
    form.addDimension();
    EXPECT_EQ(answers->texts.last(), QStringLiteral("曲线名称不能为空"));
    // The curve row comes first, with no parent, followed by one member for each ticked row in
    // list order: R1 at 1, R12, R1 at 1.5. The quotes and "%1" in the curve name must come through
    // unchanged.
    EXPECT_EQ(dimensionRows(d), QStringList({"钢材'%1\"|t|1|-", "螺纹钢|t|1|钢材'%1\"", "水泥|t|1|钢材'%1\"",
                                             "螺纹钢|t|1|钢材'%1\""}));
    const QVTRecord curve = d.records(0);
    EXPECT_EQ(form.currentCurveId(), curve.asInt64(QStringLiteral("DimensionID")));
    // Drawn colours are opaque and differ from every plan colour.
    EXPECT_EQ(qAlpha(QRgb(quint32(curve.asInteger(QStringLiteral("Color"))))), 255);
    // The colour is stored as a signed 32-bit integer, and an alpha of 255 fills the top byte and
    // makes it negative. The cast to quint32 restores the bit pattern before the alpha is read.
    EXPECT_EQ(qAlpha(QRgb(quint32(curve.asInteger(QStringLiteral("ColorRealTime"))))), 255);
    EXPECT_EQ(d.records(1).asString(QStringLiteral("Code")), QStringLiteral("R1"));
    EXPECT_EQ(d.records(1).asString(QStringLiteral("Spec")), QStringLiteral("S-R1"));
    EXPECT_DOUBLE_EQ(d.records(3).asFloat(QStringLiteral("MarketPrice")), 1.5);

    // The same curve again: preselected, members appended once more.
    select(form, {"R7"});
    QString preselected;
    pickCurve("钢材'%1\"", &preselected);
    form.addDimension();
    EXPECT_EQ(preselected, QStringLiteral("钢材'%1\""));
    // Four rows plus the R7 member make five; a second curve row under the same name would have
    // made six.
    EXPECT_EQ(d.recordCount(), 5);
    EXPECT_EQ(dimensionRows(d).last(), QStringLiteral("人工|t|1|钢材'%1\""));
    // A cancelled picker adds nothing.
    pickCurve(nullptr);
    form.addDimension();
    EXPECT_EQ(d.recordCount(), 5);

    // The delete action asks first; No keeps the row.
    form.curveSource()->setCurrentRecord(d.records(4));
    answers->no();
    // The current record is the fifth row, the R7 member added above. The action works on that
    // record, so it must be set before the trigger.
    form.deleteAction()->trigger();
    EXPECT_EQ(d.recordCount(), 5);
    EXPECT_EQ(answers->texts.last(), QStringLiteral("确定要删除?"));
    answers->yes();
    form.deleteAction()->trigger();
    EXPECT_EQ(d.recordCount(), 4);
}

TEST_F(CurveSettingFormTest, UniqueColoursRedrawWhilePlanColoursMatch)
{
    PXMScheduleChartCalcToolkit kit;
    QVTTable d = kit.model().tableByName(QStringLiteral("Dimension"));
    QVTRecord r = d.newRecord();
    r.setAsInteger(QStringLiteral("Color"), 11);
    r.setAsInteger(QStringLiteral("ColorRealTime"), 22);
    d.append(r);
    // The two values the generator will hand out. 11 equals the stored plan colour and is drawn
    // again; 22 equals only the ColorRealTime value and is accepted.
    QList<int> draws{11, 22};
    EXPECT_EQ(uniqueCurveColor(d, 11, [&] { return draws.takeFirst(); }), 22); // a real colour may repeat
    // 33 matches no plan colour, so the candidate comes back as it is.
    EXPECT_EQ(uniqueCurveColor(d, 33), 33);
}

TEST_F(CurveSettingFormTest, ColourCellsShownOpaqueAndStoredWithoutAlpha)
{
    PXMScheduleChartCalcToolkit kit;
    QVTTable d = kit.model().tableByName(QStringLiteral("Dimension"));
    QVTRecord curve = d.newRecord();
    // Alpha 0 is the stored form, here 0x000A141E. Taken literally it would be fully transparent,
    // so the display has to ignore that byte.
    curve.setAsInteger(QStringLiteral("Color"), int(qRgba(10, 20, 30, 0))); // as edited
    d.append(curve);
    QVTRecord member = d.newRecord();
    // The parent link is what makes this row a member. It has a valid colour of its own, yet its
    // cell must come out as an empty string.
    member.setAsInteger(QStringLiteral("DimensionPID"), curve.asInteger(QStringLiteral("DimensionID")));
    member.setAsInteger(QStringLiteral("Color"), int(qRgba(1, 2, 3, 255)));
    d.append(member);

    PXMTrendCurveDataSourceEvent event;
    const QVTField color = curve.fieldByName(QStringLiteral("Color"));
    QVariant v;
    event.onQueryCellValue(nullptr, 6, color, curve, Qt::DisplayRole, v);
    ASSERT_EQ(v.type(), QVariant::Color);
    EXPECT_EQ(v.value<QColor>(), QColor(10, 20, 30)); // alpha ignored on read
    v = QVariant();
    event.onQueryCellValue(nullptr, 6, member.fieldByName(QStringLiteral("Color")), member, Qt::DisplayRole, v);
    EXPECT_EQ(v, QVariant(QString()));
    // A value that is already set shows whether the handler writes to columns that are not
    // colours; the name column must keep 42.
    v = 42;
    event.onQueryCellValue(nullptr, 1, curve.fieldByName(QStringLiteral("Name")), curve, Qt::DisplayRole, v);
    EXPECT_EQ(v, QVariant(42));

    // Opaque, half transparent and textual input all lose their alpha. QColor(200, 100, 50)
    // becomes 0x00C86432, which is 13132850, and "#0a141e" becomes red 10, green 20, blue 30.
    const struct
    {
        QVariant edited;
        int stored;
    } edits[] = {{QColor(200, 100, 50), int(qRgba(200, 100, 50, 0))},
                 {QColor(200, 100, 50, 128), int(qRgba(200, 100, 50, 0))},
                 {QStringLiteral("#0a141e"), int(qRgba(10, 20, 30, 0))}};
    for (const auto &e : edits) {
        QVariant value = e.edited;
        // The last argument is both input and output: the edited value goes in and the integer to
        // store comes back in its place.
        event.onQueryEditHide(nullptr, 6, curve.fieldByName(QStringLiteral("ColorRealTime")), curve, value);
        EXPECT_EQ(value.toInt(), e.stored) << e.edited.toString().toStdString();
    }
    QVariant untouched = QStringLiteral("text");
    event.onQueryEditHide(nullptr, 1, curve.fieldByName(QStringLiteral("Name")), curve, untouched);
    EXPECT_EQ(untouched, QVariant(QStringLiteral("text")));
}

TEST_F(CurveSettingFormTest, ColourColumnsEditWithTheColourEditor)
{
    resourceChain();
    PXMScheduleChartCalcToolkit kit;
    PXMTrendCurveSettingForm form(kit.model());
    form.loadResources(main("schedule").createRecordList());
    select(form, {"R1"});
    pickCurve("钢材");
    form.addDimension();
    QApplication::processEvents();
    QVTTableView *grid = form.curveGrid();
    // The cast also proves that the grid uses the curve delegate; the assertion below stops the
    // test before a null pointer is used.
    auto *delegate = qobject_cast<PXMTrendCurveDelegate *>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QAbstractItemModel *m = grid->model();
    ASSERT_GE(m->rowCount(), 1);
    // Curves are the top level of the tree and their members are children, so the member row
    // further down is looked up with this index as parent.
    const QModelIndex curveRow = m->index(0, 0);
    // Grid columns 6 and 7 are data columns 5 and 6 after the row number.
    EXPECT_EQ(delegate->editStyle(m->index(0, 6)), 12);
    EXPECT_EQ(delegate->editStyle(m->index(0, 7)), 12);
    EXPECT_NE(delegate->editStyle(m->index(0, 2)), 12);
    // A member row's plan colour is read-only: no editor.
    const QModelIndex memberRow = m->index(0, 6, curveRow);
    // Needed because the check after it expects a difference, which an invalid index could also
    // satisfy.
    ASSERT_TRUE(memberRow.isValid());
    EXPECT_NE(delegate->editStyle(memberRow), 12);
}

TEST_F(CurveSettingFormTest, OkWritesTheSettingsFileOrReportsTheFailure)
{
    resourceChain();
    const QString path = PXMScheduleChartCalcToolkit::dimensionsFilePath();
    // Stops the test before anything is written if the settings path lies outside the fixture's
    // folder.
    ASSERT_TRUE(path.startsWith(commonDir.path()));
    {
        PXMScheduleChartCalcToolkit kit;
        PXMTrendCurveSettingForm form(kit.model());
        form.loadResources(main("schedule").createRecordList());
        // No rows: accepted, nothing written.
        form.doOK();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo::exists(path));
        select(form, {"R1"});
        pickCurve("钢材");
        form.addDimension();
        // The first doOK left the result at Accepted. Without this reset the next check would pass
        // even if the second doOK did nothing.
        form.setResult(0);
        form.doOK();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    QProcess sqlite;
    // The sqlite3 command-line program must be on the path. It reads the file independently of the
    // application, and exit code 0 means that it could open the file and query its schema.
    sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("select name from sqlite_master")});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    // A new toolkit reads the curve back.
    {
        PXMScheduleChartCalcToolkit kit;
        EXPECT_EQ(dimensionRows(kit.model().tableByName(QStringLiteral("Dimension"))),
                  QStringList({"钢材|t|1|-", "螺纹钢|t|1|钢材", "螺纹钢|t|1|钢材"})); // both prices of R1
    }
    // No rows keep the older file.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        PXMScheduleChartCalcToolkit kit;
        // The new toolkit has loaded the saved curve, so its rows are cleared to reach the empty
        // case. The OK is still accepted, but the file must stay the same byte for byte.
        kit.model().tableByName(QStringLiteral("Dimension")).clear();
        PXMTrendCurveSettingForm form(kit.model());
        form.doOK();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A folder that cannot be made: the message, the dialog stays.
    QFile blocker(commonDir.path() + QStringLiteral("/blocked"));
    // Creates an ordinary file named "blocked". The common folder is then set to a path beneath
    // it, where no directory can be made, so saving has to fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Global::instance()->projectCommonDir = commonDir.path() + QStringLiteral("/blocked/");
    PXMScheduleChartCalcToolkit kit;
    PXMTrendCurveSettingForm form(kit.model());
    form.loadResources(main("schedule").createRecordList());
    select(form, {"R1"});
    pickCurve("钢材");
    form.addDimension();
    form.setResult(0);
    form.doOK();
    // The result stays at the 0 set above, so the user can go on editing the curves that were not
    // saved.
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_FALSE(answers->texts.isEmpty());
    EXPECT_TRUE(answers->texts.last().startsWith(QStringLiteral("曲线设置保存失败"))) << answers->texts.last().toStdString();
}

TEST_F(CurveSettingFormTest, DialogPictures)
{
    resourceChain();
    PXMScheduleChartCalcToolkit kit;
    PXMTrendCurveSettingForm form(kit.model());
    form.loadResources(main("schedule").createRecordList());
    select(form, {"R1", "R12"});
    pickCurve("钢材");
    form.addDimension();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(1420, 600));
    // Members are child rows and would be hidden in the picture while the curve is collapsed.
    form.curveGrid()->expandAll();
    QApplication::processEvents();
    // The check covers only that the picture could be written; its content is meant for viewing
    // and is not compared.
    EXPECT_TRUE(form.grab().save(testsupport::artifactPath(QStringLiteral("rescurve-settings.png"))));
    // The second argument is the name to preselect, here the second entry, so that picking the
    // first by default would be noticed.
    PXMSelectCurveForm picker({QStringLiteral("钢材"), QStringLiteral("水泥")}, QStringLiteral("水泥"));
    EXPECT_EQ(picker.curveName(), QStringLiteral("水泥"));
    picker.show();
    QApplication::processEvents();
    EXPECT_TRUE(picker.grab().save(testsupport::artifactPath(QStringLiteral("rescurve-select-curve.png"))));
}

} // namespace
