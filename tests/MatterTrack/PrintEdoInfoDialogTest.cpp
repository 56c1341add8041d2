// The tracking label dialog and the label export and printing that drive it.
#include "PictureMatch.h"
#include "ProjectFixture.h"
#include "QrDecode.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <PrintEdoInfoDialog.h>
#include <ProductConfig.h>
#include <QRWidget.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>
#include <QVTGridDataSourceModel.h>
#include <QVTCustomRowNode.h>
#include <QrLabelPrinter.h>
#include <QueryTrackDetailActions.h>
#include <QueryTrackDetailDataMgr.h>
#include <TempDir.h>
#include <TestPaths.h>
#include <TrackLabelContent.h>
#include <TrackingData.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLayout>
#include <QPrinter>
#include <QPushButton>

namespace {

using Lines = QList<QPair<QString, QString>>;

// The place rows come first here while the default label starts with "跟踪编号", so a dialog that
// simply kept the input order would fail the tests below.
QVector<QPair<QString, QString>> detailLines()
{
    return {{"楼层", "1#楼-F1"}, {"跟踪名称", "桩1"}, {"跟踪编号", "ZJ-1"}, {"位置", "A-3"}, {"位置编号", "2"},
            {"放样-跟踪人", "张三"}};
}

// Each property exercises a different rule of the dialog's table: a padded name with a long
// fraction, a property without a group, and one that must be left out.
Edo *elementWithProperties(quint64 id)
{
    Edo *e = new Edo(id, 0);
    e->setSpecialtyName(QStringLiteral("结构"));
    e->setTypeName(QStringLiteral("桩"));
    QMap<QString, EdoProperty> props;
    const auto add = [&props](const char *code, const char *name, const char *group, int type, const char *value,
                              float order) {
        EdoProperty p;
        p.code = QLatin1String(code);
        p.name = QString::fromUtf8(name);
        p.group = QString::fromUtf8(group);
        p.valueType = type;
        p.value = QString::fromUtf8(value);
        p.shown = true;
        p.displayIndex = order;
        // The map is keyed and sorted by code, so the order of the calls below is lost and
        // displayIndex alone carries the wanted order.
        props.insert(p.code, p);
    };
    // The spaces around the name must be gone in the dialog's table, where the test looks up "长度",
    // and 12.345678 must read "12.346".
    add("Length", " 长度 ", "尺寸", 2, "12.345678", 2);
    add("Mark", "标记", "", 0, "A", 1);
    // Although flagged as shown like the others, this one must not reach the property table.
    add("QRCode", "二维码", "", 0, "x", 0);
    e->setProperty(props);
    return e;
}

} // namespace

// Opens a fresh project and redirects the process-wide state the dialog depends on: the current
// element manager, the remembered line names and the prompt, whose texts end up in messages.
// TearDown has to undo each of these, since they outlive a single test.
class PrintEdoInfoDialogTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("labels"));
        // The old pointer must be saved before the next line overwrites it, or TearDown would have
        // nothing to restore.
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
        // Names remembered by an earlier test would otherwise decide which lines a dialog shows
        // here.
        g_lastPrintPropertyNames.clear();
        setPromptHook([this](const QString &text, bool, QWidget *) { messages.append(text); });
    }
    void TearDown() override
    {
        // The prompt hook captures this, and the hooks set by tests capture their locals, so all
        // are emptied before the fixture goes away.
        setPromptHook({});
        QueryTrackDetailActions::setFolderChooser({});
        QueryTrackDetailActions::setLabelDialogRunner({});
        QrLabelPrinter::setPrintDialogHook({});
        g_lastPrintPropertyNames.clear();
        // The fixture's manager dies with the fixture, so the static pointer must stop pointing at
        // it first.
        EdoManager::s_pSelf = previous;
        ProjectFixture::TearDown();
    }
    // Builds the text a scanned label should give for the open project; without a product config
    // the service address is empty.
    static QString link(const QString &key)
    {
        const ProductConfig *config = ProductConfig::instance();
        return TrackLabelContent::scanLink(config ? config->collaborationServiceUrl() : QString(),
                                           MirelProject::instance()->projectIdText(), key);
    }
    // Builds the expected label lines. The outer loop runs over names, so the result follows their
    // order and not that of all; a name without a match is skipped silently. For example {"位置",
    // "楼层"} gives "位置 :" before "楼层 :".
    static Lines named(const QStringList &names, const QVector<QPair<QString, QString>> &all)
    {
        Lines out;
        for (const QString &n : names)
            for (const auto &l : all)
                if (l.first == n)
                    out.append({n + QStringLiteral(" :"), l.second});
        return out;
    }
    // Selects the grid row of the property named.
    static void selectRow(PrintEdoInfoDialog &dlg, const QString &name)
    {
        QVTTableView *view = dlg.propertyView();
        auto *model = qobject_cast<QVTGridDataSourceModel *>(view->model());
        // Searches depth first, testing a row before its children, because property rows may sit
        // below group rows. It is a std::function and not a plain lambda because it calls itself.
        std::function<QModelIndex(const QModelIndex &)> find = [&](const QModelIndex &parent) -> QModelIndex {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex i = model->index(r, 0, parent);
                if (model->rowNode(i)->record().asString(QStringLiteral("Name")) == name)
                    return i;
                const QModelIndex c = find(i);
                if (c.isValid())
                    return c;
            }
            return QModelIndex();
        };
        const QModelIndex index = find(QModelIndex());
        // A failed assertion here returns from this helper alone; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        // ClearAndSelect drops the former selection, so the up and down actions are judged for
        // this one row.
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    EdoManager manager;
    EdoManager *previous = nullptr;
    QStringList messages;
    testsupport::TrackingData data;
};

// Checks the captions of both modes, then what setPrintInfo puts on the label and into the
// property table for a known and for an unknown element.
TEST_F(PrintEdoInfoDialogTest, TitlesAndDefaultLines)
{
    struct Case
    {
        bool exportCaptions;
        QString title, area;
    };
    for (const Case &c : {Case{true, "导出", "导出区域"}, Case{false, "打印", "打印区域"}}) {
        PrintEdoInfoDialog dlg(c.exportCaptions);
        EXPECT_EQ(dlg.windowTitle(), c.title);
        QStringList boxes;
        for (QGroupBox *b : dlg.findChildren<QGroupBox *>())
            boxes.append(b->title());
        EXPECT_TRUE(boxes.contains(c.area));
        EXPECT_TRUE(boxes.contains("属性选择"));
        EXPECT_FALSE(dlg.m_bUseLastSelection);
    }

    PrintEdoInfoDialog dlg(false);
    dlg.setQRCode(QStringLiteral("5"), QStringLiteral("7;9"));
    EXPECT_EQ(dlg.qrWidget()->text(), TrackLabelContent::scanLink(ProductConfig::instance()->collaborationServiceUrl(),
                                                                  "5", "7;9"));
    EXPECT_EQ(dlg.qrWidget()->level(), 3);
    manager.addEdo(elementWithProperties(1000));
    dlg.setPrintInfo(detailLines(), 1000);
    Lines expected = named({"跟踪编号", "跟踪名称"}, detailLines());
    // This line comes from the element and not from the detail rows: specialty and type joined by
    // a dash. It belongs between the tracking name and the floor.
    expected.append(qMakePair(QStringLiteral("专业 :"), QStringLiteral("结构-桩")));
    expected += named({"楼层", "位置"}, detailLines());
    EXPECT_EQ(dlg.shownLines(), expected);
    // the property table mirrors the content: groups, formatted numbers, no QR property
    EXPECT_EQ(dlg.propertyTable().recordCount(), dlg.content().rows().size());
    EXPECT_FALSE(dlg.propertyTable().locate(QStringLiteral("Name"), QStringLiteral("长度")).isNull());
    EXPECT_EQ(dlg.propertyTable().locate(QStringLiteral("Name"), QStringLiteral("长度")).asString(QStringLiteral("Value")),
              "12.346");
    EXPECT_TRUE(dlg.propertyTable().locate(QStringLiteral("Name"), QStringLiteral("二维码")).isNull());

    // an element the project does not know: the detail rows stay, the label is empty
    dlg.setPrintInfo(detailLines(), 4242);
    EXPECT_TRUE(dlg.shownLines().isEmpty());
    // Six detail rows and one more make 7, so none of the element's own properties are left over
    // from the previous call.
    EXPECT_EQ(dlg.propertyTable().recordCount(), detailLines().size() + 1);
}

// Follows one dialog through ticking, moving, unticking and OK, each step building on the lines
// the last one left. The detail id 0 gives no element, so the label starts as number, name, floor
// and position.
TEST_F(PrintEdoInfoDialogTest, CheckingMovingAndStoringLines)
{
    PrintEdoInfoDialog dlg(true);
    dlg.setPrintInfo(detailLines(), 0);
    dlg.show();
    QApplication::processEvents();
    // checking "选择" in the grid puts the line at the end
    QVTRecord tracker = dlg.propertyTable().locate(QStringLiteral("Name"), QStringLiteral("放样-跟踪人"));
    // Setting the flag on the located record is enough: the dialog notices the change and updates
    // its lines without a further call.
    tracker.setAsBoolean(QStringLiteral("IsPrint"), true);
    // Calling last() on an empty list is not allowed, so the test stops here in that case.
    ASSERT_FALSE(dlg.shownLines().isEmpty());
    EXPECT_EQ(dlg.shownLines().last(), (QPair<QString, QString>{"放样-跟踪人 :", "张三"}));

    // up moves it before "位置"; the first line cannot go up
    selectRow(dlg, QStringLiteral("放样-跟踪人"));
    EXPECT_TRUE(dlg.upAction()->isEnabled());
    // The line was just added at the end, so it has nowhere further down to go.
    EXPECT_FALSE(dlg.downAction()->isEnabled());
    dlg.upAction()->trigger();
    const Lines lines = dlg.shownLines();
    // Guards the index size - 2 below. The order is now number, name, floor, "放样-跟踪人", position.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2].first, "放样-跟踪人 :");
    EXPECT_EQ(lines.last().first, "位置 :");
    selectRow(dlg, QStringLiteral("跟踪编号"));
    EXPECT_FALSE(dlg.upAction()->isEnabled());

    // unchecking takes the line away
    QVTRecord code = dlg.propertyTable().locate(QStringLiteral("Name"), QStringLiteral("跟踪编号"));
    code.setAsBoolean(QStringLiteral("IsPrint"), false);
    // With the number gone, the second line moves up to first place.
    EXPECT_EQ(dlg.shownLines().first().first, "跟踪名称 :");

    // OK stores the names only when the last selection is in use
    dlg.findChild<QPushButton *>(QStringLiteral("m_pBtnOk"))->click();
    EXPECT_TRUE(g_lastPrintPropertyNames.isEmpty());
    // The same button is clicked twice on the same dialog, so this flag is the one difference
    // between storing nothing and storing the names.
    dlg.m_bUseLastSelection = true;
    dlg.findChild<QPushButton *>(QStringLiteral("m_pBtnOk"))->click();
    // The names are stored in label order and without the " :" that the shown lines carry.
    EXPECT_EQ(g_lastPrintPropertyNames,
              (QVector<QString>{"跟踪名称", "楼层", "放样-跟踪人", "位置"}));

    // a later dialog built from the remembered names shows them in that order
    PrintEdoInfoDialog next(true);
    // Set before setPrintInfo, so that the remembered names are in force when the lines are
    // chosen.
    next.m_bUseLastSelection = true;
    next.setPrintInfo(detailLines(), 0);
    // In detailLines "位置" stands before "放样-跟踪人"; the reverse order here can only come from the
    // remembered names.
    EXPECT_EQ(next.shownLines(), named({"跟踪名称", "楼层", "放样-跟踪人", "位置"}, detailLines()));
}

// Renders the dialog with both captions, checks its size and keeps the pictures as test artifacts.
TEST_F(PrintEdoInfoDialogTest, Screenshots)
{
    manager.addEdo(elementWithProperties(1000));
    for (bool exportCaptions : {true, false}) {
        PrintEdoInfoDialog dlg(exportCaptions);
        // A key in the form of an element's label: plan, detail, then the element's id and key
        // joined by a comma.
        dlg.setQRCode(QStringLiteral("5"), QStringLiteral("7;9;1000,pk"));
        dlg.setPrintInfo(detailLines(), 1000);
        dlg.show();
        // Lets pending show and layout events run, so that the size check and the picture see the
        // finished dialog.
        QApplication::processEvents();
        EXPECT_EQ(dlg.size(), QSize(385, 600));
        const QImage picture = dlg.grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(testsupport::artifactPath(
            exportCaptions ? QStringLiteral("mattertrack-label-export.png") : QStringLiteral("mattertrack-label-print.png"))));
    }
}

// Export and printing over a plan with a "Single" component of two
// elements, a "Multi" and a "None" component.
class QrLabelOperationsTest : public PrintEdoInfoDialogTest
{
protected:
    void SetUp() override
    {
        // The base must come first: it opens the project the tables go into and installs the
        // manager that receives the elements.
        PrintEdoInfoDialogTest::SetUp();
        testsupport::TrackingData::addPlaceTables();
        const quint64 item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem")).id64();
        data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item);
        // The colon here and the slash in the next component's name cannot stay in file names, so
        // the exported files are expected as "计划A" and "桩1".
        plan = data.addPlan(QStringLiteral("计划:A"), item).id64();
        single = data.addComponent(plan, QStringLiteral("桩/1"), 1, QStringLiteral("Single"));
        // The element's key ends up in its label: for element 1000 the scanned key ends in
        // ";1000,pa".
        data.addElement(single.id64(), 1000).setAsString(QStringLiteral("pxm_key"), QStringLiteral("pa"));
        data.addElement(single.id64(), 1001).setAsString(QStringLiteral("pxm_key"), QStringLiteral("pb"));
        multi = data.addComponent(plan, QStringLiteral("组合"), 2, QStringLiteral("Multi"));
        none = data.addComponent(plan, QStringLiteral("自定义"), 3, QStringLiteral("None"));
        manager.addEdo(elementWithProperties(1000));
        manager.addEdo(elementWithProperties(1001));
        QVTRecordList plans = QVTRecordList::create();
        plans.add(MirelProject::instance()->table(QStringLiteral("matter_track")).findByID64(plan));
        // The schema is built before the settings and the rows, as the rows need the columns to
        // exist. The filled table is a snapshot: tests that add components later have to repeat
        // these three calls.
        mgr.buildTableSchema(plans);
        mgr.buildGridSetting(plans);
        mgr.fillRows(plans);
        // Reads folder when asked and not now, so a test can change the chosen folder after SetUp.
        QueryTrackDetailActions::setFolderChooser([this] { return folder; });
        // Takes the place of running the dialog modally: it counts the call, notes the title and
        // returns the answer set by the test.
        QueryTrackDetailActions::setLabelDialogRunner([this](PrintEdoInfoDialog &dlg) {
            ++shown;
            titles.append(dlg.windowTitle());
            return answer;
        });
        folder = dir.path();
    }
    // Collects the records of the filled table in table order, anew on each call, so rows from a
    // later refill are included.
    QVTRecordList allRows() const
    {
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < mgr.tempTable().recordCount(); ++i)
            rows.add(mgr.tempTable().records(i));
        return rows;
    }
    // The key of a whole detail, plan id and detail id joined by a semicolon; element labels
    // append to it.
    QString key(const QVTRecord &d) const
    {
        return QStringLiteral("%1;%2").arg(plan).arg(d.id64());
    }
    // Sorted by name, so tests can compare the whole list and would notice an extra file too.
    QStringList files() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    QueryTrackDetailDataMgr mgr;
    // Must stay below mgr: members are built in the order of declaration, and actions takes mgr in
    // its constructor.
    QueryTrackDetailActions actions{mgr};
    testsupport::TempDir dir;
    // An empty string stands for a folder choice that was cancelled.
    QString folder;
    quint64 plan = 0;
    QVTRecord single, multi, none;
    int shown = 0;
    int answer = QDialog::Accepted;
    QStringList titles;
};

TEST_F(QrLabelOperationsTest, ExportChoosesTheLinesOnceAndEveryLabelScans)
{
    actions.exportQrCodes(allRows());
    // Three labels are written below, yet the dialog is shown once: the choice of lines holds for
    // the whole run.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(titles, QStringList{"导出"});
    EXPECT_EQ(messages, QStringList{"导出成功!"});
    // "Single": one label per element under the component's name; "Multi": the plan's name; "None": none
    EXPECT_EQ(files(), (QStringList{"桩1.png", "桩1_1.png", "计划A.png"}));
    // The checks above need no external program; only reading the codes back is skipped without
    // it.
    if (!qrdecode::available())
        GTEST_SKIP() << "zbarimg not installed";
    const QString base = key(single);
    EXPECT_EQ(qrdecode::decodeImage(dir.path() + "/桩1.png"), link(base + ";1000,pa"));
    EXPECT_EQ(qrdecode::decodeImage(dir.path() + "/桩1_1.png"), link(base + ";1001,pb"));
    // The "Multi" label carries the detail's key alone, with no element part.
    EXPECT_EQ(qrdecode::decodeImage(dir.path() + "/计划A.png"), link(key(multi)));
}

// One dialog draws every label of a run: a shorter label after a longer
// one looks as a dialog of its own draws it.
TEST_F(QrLabelOperationsTest, LaterLabelsLookAsTheirOwnDialogDrawsThem)
{
    // Runs the dialog's own OK slot before accepting, so the code behind the button takes effect
    // here, unlike with the runner from SetUp. Calling it by name through the meta-object works
    // whatever the slot's access is.
    QueryTrackDetailActions::setLabelDialogRunner([](PrintEdoInfoDialog &dlg) {
        QMetaObject::invokeMethod(&dlg, "slotOk");
        return int(QDialog::Accepted);
    });
    actions.exportQrCodes(allRows());
    ASSERT_EQ(files(), (QStringList{"桩1.png", "桩1_1.png", "计划A.png"}));
    // This label was drawn last, after the two labels with element lines, so anything left over
    // from those would show in it.
    const QImage written(dir.path() + QStringLiteral("/计划A.png"));

    PrintEdoInfoDialog own(true, nullptr);
    own.setQRCode(MirelProject::instance()->projectIdText(), key(multi));
    // Lets the comparison dialog pick the lines by the names remembered from the export, as its
    // default choice could differ.
    own.m_bUseLastSelection = true;
    QVector<QPair<QString, QString>> lines;
    ASSERT_TRUE(QueryTrackDetailDataMgr::labelLines(mgr.tempTable().findByID64(multi.id64()), lines));
    own.setPrintInfo(lines, 0);
    // This dialog is never shown, so styling and layout, which showing would trigger, are forced
    // by hand. Without them adjustSize would work from unfinished sizes.
    own.ensurePolished();
    own.layout()->activate();
    own.m_pPrintArea->adjustSize();
    // Smoothed text and edges may round a few units apart: each channel may
    // move 3 units, and fewer than one pixel in 200 further.
    const QImage expected = own.m_pPrintArea->grab().toImage();
    // The last argument is the number of pixels allowed beyond the tolerance: a picture of 200 by
    // 200 gives 40000 / 200 - 1 = 199.
    EXPECT_TRUE(testsupport::picturesMatch(written, expected, 3, expected.width() * expected.height() / 200 - 1));
}

TEST_F(QrLabelOperationsTest, ExportEndsQuietlyWithoutFolderOrOnCancel)
{
    folder.clear();
    actions.exportQrCodes(allRows());
    // Without a folder the export stops before it asks for the lines.
    EXPECT_EQ(shown, 0);
    folder = dir.path();
    answer = QDialog::Rejected;
    actions.exportQrCodes(allRows());
    // The one call comes from the second run, which is given a folder and is then cancelled in the
    // dialog.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(QrLabelOperationsTest, ExportIntoAFolderThatRefusesFilesListsThem)
{
    // A plain file used as the folder makes each write fail even for root, which removed write
    // permission would not.
    const QString blocker = dir.path() + QStringLiteral("/not-a-folder");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    folder = blocker;
    actions.exportQrCodes(allRows());
    // The failures are gathered into a single message, not one prompt per label.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages[0], "导出成功!");
    EXPECT_TRUE(messages[0].contains("计划A.png"));
}

// A stored key the code cannot carry, or only too dense to scan, gives no
// label: the message names the element, the honest labels are written.
TEST_F(QrLabelOperationsTest, LabelsWhoseCodeCannotBeReadAreErrorsNamingTheElement)
{
    const QVTRecord hostile = data.addComponent(plan, QStringLiteral("长码"), 4, QStringLiteral("Single"));
    const struct {
        quint64 edoId;
        QString key;
    } elements[] = {
        {1002, QString(600, 'k')},                                  // too dense at 130 pixels
        {1003, QString(1500, 'k')},                                 // too long to encode
        {1004, QStringLiteral("p") + QChar(0) + QStringLiteral("q")}, // cut at the NUL
    };
    for (const auto &e : elements) {
        // Each element goes into the tracking data and the manager alike; missing from the
        // manager, it would be reported as not existing instead of as unreadable.
        data.addElement(hostile.id64(), e.edoId).setAsString(QStringLiteral("pxm_key"), e.key);
        manager.addEdo(elementWithProperties(e.edoId));
    }
    // The table filled in SetUp does not know the new component, so it is built again.
    QVTRecordList plans = QVTRecordList::create();
    plans.add(MirelProject::instance()->table(QStringLiteral("matter_track")).findByID64(plan));
    mgr.buildTableSchema(plans);
    mgr.buildGridSetting(plans);
    mgr.fillRows(plans);

    actions.exportQrCodes(allRows());
    EXPECT_EQ(files(), (QStringList{"桩1.png", "桩1_1.png", "计划A.png"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].contains(QStringLiteral("导出成功"))) << messages[0].toStdString();
    // The text names the component and the element's id, since all three elements share one
    // component name.
    for (const auto &e : elements)
        EXPECT_TRUE(messages[0].contains(QStringLiteral("“长码”（图元 %1）").arg(e.edoId))) << messages[0].toStdString();

    // printing the component's label (its first element) is refused the same way
    int asked = 0;
    // Returning false means that nothing would be printed even if the hook were reached; the count
    // shows that it is not.
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &) {
        ++asked;
        return false;
    });
    // Drops the message of the export, so that the size check below counts the one from printing
    // alone.
    messages.clear();
    QPushButton b;
    // The click passes no record: the detail's id reaches the slot through this property of the
    // button.
    b.setProperty("ID", QVariant::fromValue<quint64>(hostile.id64()));
    QObject::connect(&b, &QPushButton::clicked, &actions, &QueryTrackDetailActions::slotPrintEdoQR);
    b.click();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("“长码”（图元 1002）"))) << messages[0].toStdString();
}

// Prints single rows through a hook that sends the page to a PDF file, covering an element label,
// a detail label, a cancelled dialog and an element the manager does not know.
TEST_F(QrLabelOperationsTest, PrintingARowThroughThePdfSeam)
{
    const QString pdf = dir.path() + QStringLiteral("/label.pdf");
    int asked = 0;
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // Imitates the button in a grid row; the direct connection runs the slot within click(), while
    // the button still exists.
    const auto press = [this](const QVTRecord &d) {
        QPushButton b;
        b.setProperty("ID", QVariant::fromValue<quint64>(d.id64()));
        QObject::connect(&b, &QPushButton::clicked, &actions, &QueryTrackDetailActions::slotPrintEdoQR);
        b.click();
    };
    // Planted to show that printing clears remembered names instead of leaving them in place.
    g_lastPrintPropertyNames = {QStringLiteral("位置")};
    press(single);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(titles, QStringList{"打印"});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(g_lastPrintPropertyNames.isEmpty());
    ASSERT_TRUE(QFile::exists(pdf));
    if (qrdecode::available(true)) {
        // The component has two elements, and the printed label carries the first one, 1000.
        EXPECT_EQ(qrdecode::decodePdf(pdf, dir.path()), link(key(single) + ";1000,pa"));
    }

    // a "None" component prints with the tracking key alone
    QFile::remove(pdf);
    press(none);
    EXPECT_EQ(asked, 2);
    if (qrdecode::available(true)) {
        EXPECT_EQ(qrdecode::decodePdf(pdf, dir.path()), link(key(none)));
    }

    // a cancelled dialog prints nothing; an element gone from the model is told
    answer = QDialog::Rejected;
    press(multi);
    EXPECT_EQ(asked, 2);
    const QVTRecord lost = data.addComponent(plan, QStringLiteral("丢失"), 4, QStringLiteral("Single"));
    // Element 2000 is deliberately not given to the manager.
    data.addElement(lost.id64(), 2000);
    QVTRecordList plans = QVTRecordList::create();
    plans.add(MirelProject::instance()->table(QStringLiteral("matter_track")).findByID64(plan));
    mgr.buildTableSchema(plans);
    mgr.buildGridSetting(plans);
    mgr.fillRows(plans);
    // Back to accepting, so that the print below stops because of the missing element and not
    // because of a cancelled dialog.
    answer = QDialog::Accepted;
    press(lost);
    EXPECT_EQ(asked, 2);
    // The list is compared whole: neither the two prints nor the cancelled one left a message.
    EXPECT_EQ(messages, QStringList{"关联图元不存在,无法打印!"});
}
