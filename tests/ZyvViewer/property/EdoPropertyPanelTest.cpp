/*
 * Tests the element property panel: its header and grouped property table, the QR code, the label
 * images, the batch export by floor and the printed page. Elements, types, floors and tracking
 * records go into a Project, the panel is shown one of them, and the results are read from its
 * accessors or from the files it writes. TestPanel answers the folder, dialog, message and printer
 * questions, so no test waits for a user. Codes are read back with zbarimg and PDF pages with
 * pdftotext and pdftoppm, which must be installed. Label lines follow the panel's setting table,
 * so tests open the settings first where the marked lines matter.
 */
#include "ControlShot.h"
#include "PictureMatch.h"
#include "PropertyFixture.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <EdoNode.h>
#include <EdoPropertyPanel.h>
#include <EdoPropertyText.h>
#include <ExportQRSettingDlg.h>
#include <Global.h>
#include <LabelFonts.h>
#include <MultiComboBox.h>
#include <ProductConfig.h>
#include <ProgressBar.h>
#include <QRWidget.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTGridDataSource.h>
#include <SelectExportFloors.h>

#include <ContextMenuTableView.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

using namespace Sim4DModule;
using propertytest::Prop;

namespace {

// The panel with its questions to the user replaced: each override answers from a field that the
// test sets beforehand, or records what the user would have been told.
class TestPanel : public EdoPropertyPanel
{
public:
    using EdoPropertyPanel::EdoPropertyPanel;

    // An empty folder stands for a cancelled folder choice.
    QString folder;
    QStringList messages;
    // Stays -1 as long as no message has come while a progress bar existed.
    int progressMaximum = -1;
    QString pdfPath;
    // Runs in place of the dialog's event loop and returns whether it was accepted. It is the
    // test's one chance to reach the dialog.
    std::function<bool(QDialog *)> onDialog;

    QString chooseFolder() override { return folder; }
    void inform(const QString &text) override
    {
        messages << text;
        // The bar is read while the message is given, because the test cannot count on it still
        // being there after the export has returned.
        if (auto *p = findChild<ProgressBar *>())
            progressMaximum = p->maximum();
    }
    // Without a hook a dialog counts as cancelled, so an unexpected one cannot block the run.
    bool runDialog(QDialog *dialog) override { return onDialog ? onDialog(dialog) : false; }
    // An empty pdfPath stands for a cancelled print dialog. Otherwise the page goes to a PDF file,
    // which needs no printer.
    bool choosePrinter(QPrinter *printer) override
    {
        if (pdfPath.isEmpty())
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return true;
    }
};

// What zbarimg reads in a picture file ("" when nothing).
QString decode(const QString &path)
{
    // The --raw option leaves out the code type before the text, and trimmed() takes off the line
    // end. If the tool cannot be started the output is empty, so the comparison in the test fails
    // instead of hanging.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString decodeImage(const QImage &image, const QString &name)
{
    // The enlarged picture is kept as an artifact, so a code that does not decode can be looked
    // at. Scaling by 4 without smoothing gives the reader larger modules with hard edges.
    const QString path = testsupport::artifactPath(name);
    image.scaled(image.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation).save(path);
    return decode(path);
}

QString expectedBase()
{
    // The address comes from the product configuration, so the expected texts hold for whatever
    // service is configured.
    return EdoPropertyText::scanPageBase(ProductConfig::instance()->collaborationServiceUrl());
}

// Each test gets a fresh project with the standard records. The tests count on type 7 being "柱" of
// the specialty "土建", and on floor 10 being "首层" in the building "1号楼".
struct PanelCase : ::testing::Test
{
    PanelCase()
    {
        // The project id is global state and becomes the second field of each QR text, as in
        // "GJ;4242;...".
        Singleton<Global>::instance()->projectId = 4242;
        project.addStandard();
    }
    propertytest::Project project;
};

// The grid rows of the property table: name, value, parent name.
struct ShownRow
{
    QString name, value, parent;
    int type;
    double index;
};

// Flattens the table in its own order and replaces each parent id by the parent's name, so the
// expected rows need no generated ids. Top rows have a null PropertyPID and get an empty parent.
std::vector<ShownRow> rowsOf(const QVTTable &t)
{
    std::vector<ShownRow> out;
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord r = t.records(i);
        const QVTRecord parent = r.isNull(QStringLiteral("PropertyPID")) ? QVTRecord()
                                                                        : t.findByID64(r.asUInt64(QStringLiteral("PropertyPID")));
        out.push_back({r.asString(QStringLiteral("name")), r.asString(QStringLiteral("value")),
                       parent.isNull() ? QString() : parent.asString(QStringLiteral("name")),
                       int(r.asInt64(QStringLiteral("type"))), r.asFloat(QStringLiteral("Index"))});
    }
    return out;
}

} // namespace

TEST_F(PanelCase, HeaderAndGroupedPropertiesOfOneElement)
{
    // Four of the nine properties must not show: the one flagged as not visible, the two with a QR
    // code key and the one with a blank name. The other five and their two groups make seven rows.
    // The name is cut at the first "<" into the name proper and the axis text.
    Edo *edo = project.addEdo(123, 10, 7, QStringLiteral("KZ-1<1-A><2-B>"),
                              {{"", "截面", "400×400", 0, 4, "几何"},
                               {"", "长度", "(2.50)", 2, 6, "几何"},
                               {"", "吊装顺序", "3", 0, 2},
                               {"", "hidden", "x", 0, 1, "", false},
                               {"QRCode", "码", "x", 0, 1},
                               {"二维码", "码2", "x", 0, 1},
                               {"", "  ", "blank", 0, 5},
                               {"", "强度", "(C30)", 1, 8, "材料"},
                               {"", "数", "12", 3, 9, "材料"}});
    TestPanel panel;
    panel.showEdo(edo, true);
    EXPECT_EQ(panel.typeText(), QStringLiteral("柱"));
    EXPECT_EQ(panel.nameText(), QStringLiteral("KZ-1"));
    EXPECT_EQ(panel.specialtyText(), QStringLiteral("土建"));
    EXPECT_EQ(panel.floorText(), QStringLiteral("1号楼-首层"));
    EXPECT_EQ(panel.axisText(), QStringLiteral("<1-A> <2-B>"));
    EXPECT_TRUE(panel.axisShown());
    EXPECT_FALSE(panel.detailArea()->isHidden());
    EXPECT_EQ(panel.currentEdoId(), 123u);
    EXPECT_EQ(panel.currentTypeId(), 7u);
    EXPECT_EQ(panel.printContent().building, QStringLiteral("1号楼"));
    EXPECT_EQ(panel.printContent().floor, QStringLiteral("首层"));
    // The hoisting order is picked out of the properties by its name, "吊装顺序".
    EXPECT_EQ(panel.printContent().hoistingOrder, QStringLiteral("3"));

    const std::vector<ShownRow> rows = rowsOf(panel.propertyTable());
    // Type 1 is a group and 2 a property. A group's index is one below that of its first property,
    // 3 for "几何" (4) and 7 for "材料" (8), so it sorts just before it. Values lose their brackets,
    // "(2.50)" becomes 2.5 and "12" becomes 12.00, depending on the property's value kind.
    const std::vector<std::tuple<QString, QString, QString, int, double>> expected = {
        {"吊装顺序", "3", "", 2, 2},   {"几何", "", "", 1, 3},        {"截面", "400×400", "几何", 2, 4},
        {"长度", "2.5", "几何", 2, 6}, {"材料", "", "", 1, 7},        {"强度", "C30", "材料", 2, 8},
        {"数", "12.00", "材料", 2, 9},
    };
    // The loop indexes both lists by the same number, so a different length has to end the test
    // here.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, std::get<0>(expected[i])) << i;
        EXPECT_EQ(rows[i].value, std::get<1>(expected[i])) << i;
        EXPECT_EQ(rows[i].parent, std::get<2>(expected[i])) << i;
        EXPECT_EQ(rows[i].type, std::get<3>(expected[i])) << i;
        EXPECT_DOUBLE_EQ(rows[i].index, std::get<4>(expected[i])) << i;
    }
    panel.resize(420, 600);
    panel.show();
    QCoreApplication::processEvents(); // the grid's queued rebuild
    // Only the top level counts here: "吊装顺序" and the two groups.
    ASSERT_EQ(panel.propertyGrid()->model()->rowCount(), 3);
    saveControlShot(&panel, QStringLiteral("zyvviewer_property_panel.png"));
}

TEST_F(PanelCase, AxisRowComesFromTheNameOrThePositionProperty)
{
    // A name that starts with "<" has nothing before the axis part, so it stays whole and gives no
    // axis. The position property then fills the row, found even with blanks around its name. In
    // the last case both sources exist, and the axis in the name wins.
    const struct {
        const char *name;
        QList<Prop> props;
        const char *shownName, *axis;
    } cases[] = {
        {"<1-A>", {}, "<1-A>", ""},
        {"<1-A>", {{"", "构件位置", "A-3", 0, 1}}, "<1-A>", "A-3"},
        {"KZ-2", {{"", " 构件位置 ", "B-4", 0, 1}}, "KZ-2", "B-4"},
        {"KZ-3<1-A><2-B>", {{"", "构件位置", "B-4", 0, 1}}, "KZ-3", "<1-A> <2-B>"},
    };
    quint64 id = 500;
    // One panel serves all the cases, so an axis text left over from the element before would be
    // noticed.
    TestPanel panel;
    for (const auto &c : cases) {
        Edo *edo = project.addEdo(++id, 10, 7, QString::fromUtf8(c.name), c.props);
        panel.showEdo(edo, false);
        EXPECT_EQ(panel.nameText(), QString::fromUtf8(c.shownName)) << c.name;
        EXPECT_EQ(panel.axisText(), QString::fromUtf8(c.axis)) << c.name;
        EXPECT_EQ(panel.axisShown(), *c.axis != 0) << c.name;
        // The second argument of showEdo decides on the detail area: false hides it, while the
        // header is filled all the same.
        EXPECT_TRUE(panel.detailArea()->isHidden());
    }
}

TEST_F(PanelCase, SliceShowsItsParentAndMissingRecordsGiveEmptyNames)
{
    Edo *whole = project.addEdo(200, 10, 7, QStringLiteral("KZ-9"), {{"", "p", "1", 0, 1}});
    // The slice has its own id and name but no properties. Shown in the panel, it must give way to
    // the element it was cut from, so id 200 and "KZ-9" are expected and not 201 and "slice".
    auto *slice = new Edo(201, 10);
    slice->setName(QStringLiteral("slice"));
    whole->addSliceEdo(slice);
    project.scene.manager.addEdo(slice);
    TestPanel panel;
    panel.showEdo(slice, true);
    EXPECT_EQ(panel.currentEdoId(), 200u);
    EXPECT_EQ(panel.nameText(), QStringLiteral("KZ-9"));

    // type without record, type whose specialty is missing, floor without
    // record, floor whose building is missing
    project.scene.addElementType(101, 8, QStringLiteral("梁"), 99);
    project.scene.addFloor(11, QStringLiteral("二层"), 2, 77);
    // Each case breaks one link. A type without a record empties both type and specialty, and a
    // missing specialty empties just itself. A floor without a record gives no floor text, while
    // one without its building still shows its own name, with no dash before it.
    const struct {
        int type;
        quint64 floor;
        const char *typeName, *specialty, *floorText;
    } cases[] = {
        {55, 10, "", "", "1号楼-首层"},
        {8, 10, "梁", "", "1号楼-首层"},
        {7, 99, "柱", "土建", ""},
        {7, 11, "柱", "土建", "二层"},
    };
    quint64 id = 300;
    for (const auto &c : cases) {
        Edo *edo = project.addEdo(++id, c.floor, c.type, QStringLiteral("X"));
        panel.showEdo(edo, true);
        EXPECT_EQ(panel.typeText(), QString::fromUtf8(c.typeName)) << id;
        EXPECT_EQ(panel.specialtyText(), QString::fromUtf8(c.specialty)) << id;
        EXPECT_EQ(panel.floorText(), QString::fromUtf8(c.floorText)) << id;
    }
}

TEST_F(PanelCase, SelectionOfOneShowsItAndOfTwoClearsPanelAndCode)
{
    Edo *a = project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "p", "1", 0, 1}});
    Edo *b = project.addEdo(2, 10, 7, QStringLiteral("B"));
    // The selection hash carries bare pointers, so these references keep the two nodes alive for
    // the whole test.
    vgx::CRefPtr<EdoNode> na(new EdoNode(a)), nb(new EdoNode(b));
    TestPanel panel;
    QHash<quint64, EdoNode *> one{{1, na.get()}};
    panel.SlotSelectionChanged(one);
    EXPECT_EQ(panel.currentEdoId(), 1u);
    EXPECT_FALSE(panel.qrWidget()->text().isEmpty());
    EXPECT_FALSE(panel.detailArea()->isHidden());

    // Two selected elements have no common header, so the panel goes back to empty, with ids 0, no
    // rows and no code.
    QHash<quint64, EdoNode *> two{{1, na.get()}, {2, nb.get()}};
    panel.SlotSelectionChanged(two);
    EXPECT_EQ(panel.currentEdoId(), 0u);
    EXPECT_EQ(panel.currentTypeId(), 0u);
    EXPECT_EQ(panel.propertyTable().recordCount(), 0);
    EXPECT_TRUE(panel.qrWidget()->text().isEmpty());
    EXPECT_TRUE(panel.detailArea()->isHidden());
    for (const QString &t : {panel.typeText(), panel.nameText(), panel.specialtyText(), panel.floorText()})
        EXPECT_TRUE(t.isEmpty());
    // The clearing spares the print content, which still describes the element shown last.
    EXPECT_EQ(panel.printContent().name, QStringLiteral("A")); // kept

    // By id: unknown ids keep the header, 0 hides.
    panel.showEdoById(2, true);
    EXPECT_EQ(panel.nameText(), QStringLiteral("B"));
    // An unknown id resets the current id but leaves the header of "B" standing, unlike the
    // selection of two above.
    panel.showEdoById(999, true);
    EXPECT_EQ(panel.currentEdoId(), 0u);
    EXPECT_EQ(panel.nameText(), QStringLiteral("B"));
    panel.showEdoById(0, true);
    EXPECT_TRUE(panel.detailArea()->isHidden());
}

TEST_F(PanelCase, QrTextCarriesTheTrackingRecordAndDecodes)
{
    project.addEdo(1, 10, 7, QStringLiteral("A"));
    project.addEdo(2, 10, 7, QStringLiteral("B"));
    project.addEdo(3, 10, 7, QStringLiteral("C"));
    // Element 1 has a complete tracking record, element 2 has none, and element 3 has a detail
    // whose record is missing.
    project.addTracking(1, 900, 77);
    project.addDanglingTracking(3, 901);
    const QString base = expectedBase();
    // After the project id come the two tracking numbers, 77 before 900, then the element's id and
    // its key. Where the record cannot be reached, both numbers read "null", so the count of
    // fields stays the same.
    const struct {
        quint64 id;
        QString text;
    } cases[] = {
        {1, base + QStringLiteral("GJ;4242;77;900;1,uk-1")},
        {2, base + QStringLiteral("GJ;4242;null;null;2,uk-2")},
        {3, base + QStringLiteral("GJ;4242;null;null;3,uk-3")}, // detail without its record
    };
    EXPECT_FALSE(base.contains(QStringLiteral("/api/mirel-collaboration-service/v4/")));
    TestPanel panel;
    panel.show();
    for (const auto &c : cases) {
        panel.showEdoById(c.id, true);
        EXPECT_EQ(panel.qrWidget()->text(), c.text);
        EXPECT_EQ(panel.qrWidget()->level(), 3);
        // The widget's picture is decoded too, since a right text alone does not show that the
        // drawn code can be scanned.
        EXPECT_EQ(decodeImage(panel.qrWidget()->grab().toImage(), QStringLiteral("zyvviewer_property_qr_%1.png").arg(c.id)), c.text);
    }
}

// ---- labels ----

TEST_F(PanelCase, FixedLabelIsNamedAfterItsCaptionAndDecodes)
{
    project.addEdo(123, 10, 7, QStringLiteral("KZ-1<1-A><2-B>"), {{"", "名称", "KZ-1", 0, 1}});
    project.addEdo(124, 10, 7, QStringLiteral("K:Z?2"));
    // Both ":" and "?" are not allowed in file names on Windows, and this name carries them to see
    // what the label's path makes of it.
    testsupport::TempDir dir;
    TestPanel panel;
    panel.showEdoById(123, true);
    EXPECT_EQ(panel.labelCaption(), QStringLiteral("柱;KZ-1;土建;1号楼-首层<1-A> <2-B>"));
    // Neither folder exists yet, so saving has to create the whole path.
    const QString folder = dir.path() + QStringLiteral("/sub/deeper/");
    ASSERT_TRUE(panel.saveQRLabel(folder));
    // The file name is the caption with "<" and ">" turned into round brackets, followed by the
    // element's id, which keeps elements with equal captions apart.
    const QString path = folder + QStringLiteral("柱;KZ-1;土建;1号楼-首层(1-A) (2-B);123.png");
    const QImage label(path);
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label.size(), QSize(560, 300));
    // A white ground, each channel within 2 units.
    EXPECT_TRUE(testsupport::colourNear(label.pixelColor(5, 5), QColor(Qt::white), 2));
    // Other users must be able to read the label; a file created as a private temporary would
    // often not allow that.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    EXPECT_EQ(decode(path), panel.qrWidget()->text());
    label.save(testsupport::artifactPath(QStringLiteral("zyvviewer_property_label.png")));
    // text drawn in the text column, nothing below the caption box
    bool inked = false;
    // Dark pixels are looked for in the first line of the text column only, and the search stops
    // at the first one.
    for (int y = 15; y < 50 && !inked; ++y)
        for (int x = 15; x < 100 && !inked; ++x)
            inked = label.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);

    panel.showEdoById(124, true);
    EXPECT_EQ(panel.labelCaption(), QStringLiteral("柱;K:Z?2;土建;1号楼-首层"));
    ASSERT_TRUE(panel.saveQRLabel(folder));
    // The caption keeps "K:Z?2" as it is, while in the file name the two characters are dropped,
    // which leaves "KZ2".
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("柱;KZ2;土建;1号楼-首层;124.png")));
}

TEST_F(PanelCase, SingleExportReportsWhatHappened)
{
    project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "名称", "A", 0, 1}, {"", "P", "v", 0, 2}});
    testsupport::TempDir dir;
    TestPanel panel;
    panel.showEdoById(1, true);

    // A cancelled choice is no failure, so no message is expected.
    panel.folder.clear(); // cancelled
    panel.SlotExportQRImage();
    EXPECT_TRUE(panel.messages.isEmpty());

    panel.folder = dir.path();
    panel.SlotExportQRImage();
    EXPECT_EQ(panel.messages, QStringList{QStringLiteral("导出成功")});
    EXPECT_TRUE(QFileInfo::exists(panel.labelPath(dir.path() + QLatin1Char('/'))));

    // A folder that cannot be made: a file stands in its place.
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    // A path through a plain file cannot become a folder, not even for root, so this failure does
    // not depend on who runs the test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    panel.folder = blocker.fileName() + QStringLiteral("/inside");
    panel.SlotExportQRImage();
    EXPECT_EQ(panel.messages.last(), QStringLiteral("导出失败"));

    // A read-only folder (not for root, who writes there anyway).
    const QString locked = dir.path() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permissions do not stop root, so the result is checked only for other users; the export
    // itself runs in both cases.
    const bool enforced = ::geteuid() != 0;
    panel.messages.clear();
    panel.folder = locked;
    panel.SlotExportQRImage();
    // The permission to write is given back before the checks, so the folder can be removed
    // whatever they find.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (enforced) {
        EXPECT_EQ(panel.messages, QStringList{QStringLiteral("导出失败")});
        // A refused export must not leave a half-written or hidden file behind.
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

namespace {

// Opens the settings and edits the rows before answering.
void openSettings(TestPanel &panel, bool accept, std::function<void(QVTTable)> edit = nullptr)
{
    // The hook stays on the panel after this function returns, until the next call replaces it.
    // The edit function is copied into it, but what that function captures by reference must live
    // as long as a dialog may still run.
    panel.onDialog = [&panel, accept, edit](QDialog *d) {
        // The edits go straight into the panel's live setting table, as a user's would, so a
        // rejected dialog has something to undo.
        if (edit)
            edit(panel.settingTable());
        if (accept)
            d->accept();
        else
            d->reject();
        return accept;
    };
    panel.SlotExportSetting();
}

// Finds the first row of that name, or gives a null record, which callers test with isNull(). The
// record refers to the table's row, so setting a field on it changes the table. Comparing the
// names directly also spares any quoting for one such as "P'q".
QVTRecord settingRow(const QVTTable &t, const QString &name)
{
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.records(i).asString(QStringLiteral("PropName")) == name)
            return t.records(i);
    return QVTRecord();
}

// The names come in the table's order, which the tests compare as well.
QStringList marked(const QVTTable &t)
{
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i)
        if (t.records(i).asBoolean(QStringLiteral("IsExport")))
            out << t.records(i).asString(QStringLiteral("PropName"));
    return out;
}

// Writes every row, so marks set earlier, the preset ones included, are cleared unless named.
// Names without a row are passed over. The table is passed by value but still refers to the
// panel's rows.
void markOnly(QVTTable t, const QStringList &names)
{
    for (int i = 0; i < t.recordCount(); ++i) {
        QVTRecord r = t.records(i);
        r.setAsBoolean(QStringLiteral("IsExport"), names.contains(r.asString(QStringLiteral("PropName"))));
    }
}

} // namespace

TEST_F(PanelCase, LabelHeightFollowsTheMarkedLines)
{
    QList<Prop> props;
    for (int i = 0; i < 12; ++i)
        props << Prop{QString(), QStringLiteral("P%1").arg(i), QStringLiteral("v"), 0, float(i + 1)};
    project.addEdo(1, 10, 7, QStringLiteral("A"), props);
    testsupport::TempDir dir;
    TestPanel panel;
    panel.showEdoById(1, true);
    // The heights fit 35 pixels a line, with one line more than is marked and 30 pixels of margin,
    // but never below 300. Ten lines give 11 * 35 + 30 = 415 and eight give 345, while three would
    // need just 170. Going from 10 down to 3 shows that the label shrinks again.
    const struct {
        int lines;
        int height;
    } cases[] = {{10, 415}, {3, 300}, {0, 300}, {8, 345}};
    for (const auto &c : cases) {
        QStringList names;
        for (int i = 0; i < c.lines; ++i)
            names << QStringLiteral("P%1").arg(i);
        openSettings(panel, true, [&names](QVTTable t) { markOnly(t, names); });
        EXPECT_EQ(panel.labelHeight(), c.height) << c.lines;
        ASSERT_TRUE(panel.saveQRLabel(dir.path() + QLatin1Char('/')));
        // The saved picture must have the height just announced. Each case writes to the same
        // path, so the size also shows that the older file was replaced.
        EXPECT_EQ(QImage(panel.labelPath(dir.path() + QLatin1Char('/'))).size(), QSize(560, c.height)) << c.lines;
    }
}

TEST_F(PanelCase, ALongLineTakesTheLinesItMeasuresAndPushesTheNextDown)
{
    // A value that with its name and two blanks measures 571 pixels: 3 lines.
    const QFont font = LabelFonts::lineFont(15, false);
    // The text column is 285 pixels wide, so anything above 570 needs a third line. Growing the
    // value one digit at a time until it passes that limit keeps the test independent of the
    // font's exact widths.
    QString value;
    while (QFontMetrics(font).horizontalAdvance(QStringLiteral("长:") + value + QStringLiteral("  ")) <= 570)
        value += QLatin1Char('8');
    const int measured = QFontMetrics(font).horizontalAdvance(QStringLiteral("长:") + value + QStringLiteral("  "));
    ASSERT_GT(measured, 570);
    ASSERT_LE(measured, 2 * 285 + 30); // within the third line
    project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "长", value, 0, 1}, {"", "短", "x", 0, 2}});
    TestPanel panel;
    panel.showEdoById(1, true);
    // The long line is given 3 * 35 = 105 pixels and the short one 35. Starting at 15, the long
    // one holds the rows up to 120 and the short one those from 120 to 155.
    openSettings(panel, true, [](QVTTable t) { markOnly(t, {QStringLiteral("长"), QStringLiteral("短")}); });
    // 1 + 3 + 1 lines
    EXPECT_EQ(panel.labelHeight(), 300);
    testsupport::TempDir dir;
    ASSERT_TRUE(panel.saveQRLabel(dir.path() + QLatin1Char('/')));
    const QImage label(panel.labelPath(dir.path() + QLatin1Char('/')));
    // The short line starts at 15 + 105: ink there, none in the gap before it.
    const auto inkIn = [&label](int y0, int y1) {
        // Looks at the text column alone, x from 15 to 299, because the code beside it is dark
        // too. A lightness below 128 counts as ink.
        for (int y = y0; y < y1; ++y)
            for (int x = 15; x < 300; ++x)
                if (label.pixelColor(x, y).lightness() < 128)
                    return true;
        return false;
    };
    // The long text wraps into two drawn lines inside its 105-pixel box.
    EXPECT_TRUE(inkIn(15, 15 + 70));
    EXPECT_FALSE(inkIn(15 + 70, 15 + 105));
    EXPECT_TRUE(inkIn(15 + 105, 15 + 140)); // the short line
    EXPECT_FALSE(inkIn(15 + 140, 290));
}

TEST_F(PanelCase, SettingsPremarkAndRememberByElementType)
{
    project.scene.addElementType(101, 8, QStringLiteral("梁"), 5);
    // Elements 1 and 2 share type 7 and element 3 has type 8. Only the first has an axis in its
    // name, and the second calls its name property "构件名称", which is marked beforehand just like
    // "名称".
    project.addEdo(1, 10, 7, QStringLiteral("A<1-A>"), {{"", "名称", "A", 0, 1}, {"", "P", "v", 0, 2}, {"", "Q", "q", 0, 3}});
    project.addEdo(2, 10, 7, QStringLiteral("B"), {{"", "构件名称", "B", 0, 1}, {"", "P", "w", 0, 2}});
    project.addEdo(3, 10, 8, QStringLiteral("C"), {{"", "名称", "C", 0, 1}, {"", "P", "x", 0, 2}});
    TestPanel panel;
    panel.showEdoById(1, true);
    QStringList seen;
    openSettings(panel, true, [&seen](QVTTable t) {
        seen = marked(t);
        QVTRecord p = settingRow(t, QStringLiteral("P"));
        p.setAsBoolean(QStringLiteral("IsExport"), true);
    });
    // The marks are read before the edit, so these are the preset ones: building, floor, axis and
    // name. "P" and "Q" start without a mark.
    EXPECT_EQ(seen, (QStringList{"单体", "楼层", "轴网", "名称"}));
    EXPECT_EQ(settingRow(panel.settingTable(), QStringLiteral("单体")).asFloat(QStringLiteral("Index")), 1);
    // A property's index is raised by 10, here from 2 to 12, which keeps the properties behind the
    // fixed rows that start at 1.
    EXPECT_EQ(settingRow(panel.settingTable(), QStringLiteral("P")).asFloat(QStringLiteral("Index")), 12);
    // Accepting stores the four preset names and "P" under the element type 7.
    EXPECT_EQ(panel.exportNames().values(7).size(), 5);

    panel.showEdoById(2, true); // same type: P pre-marked, no axis row
    openSettings(panel, false, [&seen](QVTTable t) { seen = marked(t); });
    // "Q" was never marked and stays out. The axis is remembered too, but this element has no axis
    // row to mark.
    EXPECT_EQ(seen, (QStringList{"单体", "楼层", "构件名称", "P"}));
    EXPECT_EQ(panel.labelHeight(), 300);

    panel.showEdoById(3, true); // another type: nothing remembered
    openSettings(panel, false, [&seen](QVTTable t) { seen = marked(t); });
    EXPECT_EQ(seen, (QStringList{"单体", "楼层", "名称"}));
    // Going to another type drops what was remembered for type 7, and the cancelled dialog stores
    // nothing for type 8.
    EXPECT_TRUE(panel.exportNames().isEmpty());
}

TEST_F(PanelCase, CancelRestoresTheMarksAndAnElementWithoutPropertiesHasNoRows)
{
    project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "名称", "A", 0, 1}});
    project.addEdo(2, 10, 7, QStringLiteral("B"));
    TestPanel panel;
    panel.showEdoById(1, true);
    openSettings(panel, false, [](QVTTable t) {
        // One mark and one font size are changed, so that the undo is seen to cover more than the
        // export column.
        settingRow(t, QStringLiteral("单体")).setAsBoolean(QStringLiteral("IsExport"), false);
        settingRow(t, QStringLiteral("名称")).setAsInteger(QStringLiteral("FontSize"), 20);
    });
    EXPECT_TRUE(settingRow(panel.settingTable(), QStringLiteral("单体")).asBoolean(QStringLiteral("IsExport")));
    EXPECT_EQ(settingRow(panel.settingTable(), QStringLiteral("名称")).asInt64(QStringLiteral("FontSize")), 15);
    // The dialog's edits run in a transaction on the model. One left open after a cancel would
    // swallow later changes.
    EXPECT_FALSE(panel.model().inTransaction());
    EXPECT_EQ(panel.labelHeight(), 300);

    panel.showEdoById(2, true);
    openSettings(panel, true);
    // Without any property even the fixed rows for building and floor are missing, and the label
    // falls back to its least height.
    EXPECT_EQ(panel.settingTable().recordCount(), 0);
    EXPECT_EQ(panel.labelHeight(), 300);
}

TEST_F(PanelCase, SetLinesDrawTheirTextsAndTheSingleExportRenumbers)
{
    // The two elements have the same property names in opposite order: "P'q" comes first in the
    // first element and last in the second. The quote would break a filter text that is put
    // together without escaping.
    project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "名称", "A", 0, 5}, {"", "P'q", "v", 0, 1}});
    project.addEdo(2, 10, 7, QStringLiteral("B"), {{"", "名称", "B", 0, 1}, {"", "P'q", "w", 0, 30}});
    TestPanel panel;
    panel.showEdoById(1, true);
    openSettings(panel, true, [](QVTTable t) { markOnly(t, {"轴网", "P'q", "名称"}); });
    // No position: no "轴网" row. The quoted name finds its property: two lines.
    EXPECT_TRUE(settingRow(panel.settingTable(), QStringLiteral("轴网")).isNull());
    {
        testsupport::TempDir first;
        ASSERT_TRUE(panel.saveQRLabel(first.path() + QLatin1Char('/')));
        const QImage label(panel.labelPath(first.path() + QLatin1Char('/')));
        const auto inkIn = [&label](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 15; x < 300; ++x)
                    if (label.pixelColor(x, y).lightness() < 128)
                        return true;
            return false;
        };
        // Two lines of 35 pixels fill the rows from 15 to 85, and below them the column is empty.
        EXPECT_TRUE(inkIn(15, 50));
        EXPECT_TRUE(inkIn(50, 85));
        EXPECT_FALSE(inkIn(85, 290));
    }

    panel.showEdoById(2, true);
    testsupport::TempDir dir;
    panel.folder = dir.path();
    panel.SlotExportQRImage();
    // The single export brings the settings over to the shown element by itself: 1 becomes 11 and
    // 30 becomes 40. No dialog has been opened for this element.
    EXPECT_EQ(settingRow(panel.settingTable(), QStringLiteral("名称")).asFloat(QStringLiteral("Index")), 11);
    EXPECT_EQ(settingRow(panel.settingTable(), QStringLiteral("P'q")).asFloat(QStringLiteral("Index")), 40);
    QStringList order;
    for (int i = 0; i < panel.settingTable().recordCount(); ++i)
        order << panel.settingTable().records(i).asString(QStringLiteral("PropName"));
    // With the new numbers the name stands before "P'q", the reverse of the first element's order.
    EXPECT_EQ(order, (QStringList{"单体", "楼层", "名称", "P'q"}));
}

TEST_F(PanelCase, AxisLineIsDrawnWithoutAPosition)
{
    project.addEdo(1, 10, 7, QStringLiteral("A<1-A>"), {{"", "名称", "A", 0, 1}});
    project.addEdo(2, 10, 7, QStringLiteral("B"), {{"", "名称", "B", 0, 1}});
    TestPanel panel;
    panel.showEdoById(1, true);
    // The settings are made on an element that has an axis and are then kept for one without, so
    // the line is drawn with its caption and no value.
    openSettings(panel, true, [](QVTTable t) { markOnly(t, {"轴网"}); });
    panel.showEdoById(2, true);
    testsupport::TempDir dir;
    ASSERT_TRUE(panel.saveQRLabel(dir.path() + QLatin1Char('/')));
    const QImage label(panel.labelPath(dir.path() + QLatin1Char('/')));
    // one line ("轴网：") in the first row, the rest of the column empty
    bool first = false, rest = false;
    // Sorts the ink by height: a dark pixel above 50 belongs to the first line, and any other
    // falls into the rest, which must stay empty.
    for (int y = 15; y < 290; ++y)
        for (int x = 15; x < 300; ++x)
            if (label.pixelColor(x, y).lightness() < 128)
                (y < 50 ? first : rest) = true;
    EXPECT_TRUE(first);
    EXPECT_FALSE(rest);
}

TEST_F(PanelCase, MovingRowsChangesTheLabelOrder)
{
    project.addEdo(1, 10, 7, QStringLiteral("A"), {{"", "名称", "A", 0, 1}, {"", "P", "v", 0, 2}});
    TestPanel panel;
    panel.showEdoById(1, true);
    QStringList order;
    panel.onDialog = [&panel](QDialog *d) {
        auto *dlg = static_cast<ExportQRSettingDlg *>(d);
        // The grid builds its rows from queued events, so it is shown and the events are handled
        // before a record is made current.
        dlg->show();
        QCoreApplication::processEvents();
        QVTGridDataSource *source = dlg->grid()->gridSource();
        // make "P" current and move it up above "名称"
        const QVTRecord p = settingRow(panel.settingTable(), QStringLiteral("P"));
        dlg->grid()->setCurrentRecord(p);
        // The move works on the current record and reports whether it did anything.
        EXPECT_TRUE(dlg->moveUpAction()->execute());
        Q_UNUSED(source);
        d->accept();
        return true;
    };
    panel.SlotExportSetting();
    // The order is read back from the table after the dialog has closed, since the label follows
    // the table and not the grid.
    for (int i = 0; i < panel.settingTable().recordCount(); ++i)
        order << panel.settingTable().records(i).asString(QStringLiteral("PropName"));
    EXPECT_LT(order.indexOf(QStringLiteral("P")), order.indexOf(QStringLiteral("名称")));
}

TEST_F(PanelCase, SettingsDialogPicture)
{
    project.addEdo(1, 10, 7, QStringLiteral("A<1-A>"), {{"", "名称", "A", 0, 1, "基本"}, {"", "P", "v", 0, 2, "基本"}});
    TestPanel panel;
    panel.showEdoById(1, true);
    // The dialog can be reached only while the hook runs, so its title, size and picture are
    // checked in here.
    panel.onDialog = [](QDialog *d) {
        d->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("导出设置"));
        EXPECT_EQ(d->size(), QSize(700, 500));
        saveControlShot(d, QStringLiteral("zyvviewer_property_settings.png"));
        d->reject();
        return false;
    };
    panel.SlotExportSetting();
}

// ---- batch and print ----

namespace {

// Adds a second, empty floor to the first building, and a second building whose floor names hold
// path parts, since the batch export makes folders out of floor names.
struct BatchCase : PanelCase
{
    BatchCase()
    {
        project.scene.addFloor(11, QStringLiteral("二层"), 2, 1);
        project.scene.addBuilding(2, QStringLiteral("2号楼"), 2);
        project.scene.addFloor(20, QStringLiteral("../x"), 1, 2);
        project.scene.addFloor(21, QStringLiteral("a/b"), 2, 2);
        project.scene.addFloor(22, QStringLiteral(".."), 3, 2);
    }

    // Marks the floors and accepts the floor dialog.
    void chooseFloors(TestPanel &panel, int building, const QList<quint64> &floors)
    {
        // The building is given by its place in the box, not by its id: 0 is the building 1 and 1
        // is the building 2.
        panel.onDialog = [building, floors](QDialog *d) {
            auto *dlg = static_cast<SelectExportFloors *>(d);
            // Changing the building fills the list anew without marks, so it has to come before
            // the ticking.
            dlg->buildingBox()->setCurrentIndex(building);
            QListWidget *list = dlg->floorList()->listWidget();
            for (int i = 0; i < list->count(); ++i)
                for (quint64 f : floors)
                    if (list->item(i)->text() == floorName(f))
                        list->item(i)->setCheckState(Qt::Checked);
            dlg->accept();
            // The dialog may refuse to close when no floor is ticked, so its own result is
            // returned and not simply true.
            return dlg->result() == QDialog::Accepted;
        };
    }
    // The list items are matched by their text, so the ids used in the tests are turned into the
    // names the fixture gave them.
    static QString floorName(quint64 f)
    {
        return f == 10 ? QStringLiteral("首层") : f == 11 ? QStringLiteral("二层") : f == 20 ? QStringLiteral("../x")
             : f == 21 ? QStringLiteral("a/b") : QStringLiteral("..");
    }
};

// Lists paths relative to the root, sorted because the iterator's order is not fixed. Hidden files
// are included, so a temporary left behind would show up as an extra entry.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST_F(BatchCase, ThreeElementsOfTwoFloorsGiveThreeLabels)
{
    project.scene.addElementType(101, 8, QStringLiteral("梁"), 5);
    project.addEdo(1, 10, 7, QStringLiteral("A"));
    project.addEdo(2, 10, 7, QStringLiteral("B"));
    project.addEdo(3, 10, 8, QStringLiteral("C"));
    project.addEdo(4, 10, 66, QStringLiteral("no type")); // skipped, still counted
    // The element shown before the export lies in the other building, so it must not be exported,
    // and it must be shown again at the end.
    project.addEdo(9, 20, 7, QStringLiteral("Other"));
    TestPanel panel;
    panel.showEdoById(9, true);
    testsupport::TempDir dir;
    panel.folder = dir.path();
    chooseFloors(panel, 0, {10, 11});
    // Reset after the first element has been shown, so that only the lookups of the export itself
    // are counted.
    project.typeLookups = 0;
    panel.SlotBatchExport();
    EXPECT_EQ(panel.messages, QStringList{QStringLiteral("导出成功")});
    EXPECT_EQ(panel.progressMaximum, 4);
    // The folders are floor, type and specialty. Floor 11 was chosen too, but it has no elements
    // and leaves no trace here.
    EXPECT_EQ(filesUnder(dir.path()), (QStringList{"首层/柱/土建/柱;A;土建;1号楼-首层;1.png", "首层/柱/土建/柱;B;土建;1号楼-首层;2.png",
                                                  "首层/梁/土建/梁;C;土建;1号楼-首层;3.png"}));
    // one type lookup per type and floor, with the panel's own reads of
    // each shown element on top
    int shownReads = 3 + 1; // three labels, the element shown again
    // Floor 10 holds the types 7, 8 and 66, which makes three lookups, the one without a record
    // included. With the four reads of shown elements the total is seven.
    EXPECT_EQ(project.typeLookups, 3 + shownReads);
    EXPECT_EQ(panel.currentEdoId(), 9u); // the shown element returns
    for (const QString &f : filesUnder(dir.path())) {
        // The id is the part between the last semicolon and the dot, so "柱;A;土建;1号楼-首层;1.png"
        // gives 1.
        const QString id = f.section(QLatin1Char(';'), -1).section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(decode(dir.path() + QLatin1Char('/') + f),
                  expectedBase() + QStringLiteral("GJ;4242;null;null;%1,uk-%1").arg(id))
            << f.toStdString();
    }
}

TEST_F(BatchCase, HostileFloorNamesStayInsideAndRefusedOnesAreReported)
{
    project.addEdo(1, 20, 7, QStringLiteral("A"));
    project.addEdo(2, 21, 7, QStringLiteral("B"));
    project.addEdo(3, 22, 7, QStringLiteral("C"));
    TestPanel panel;
    testsupport::TempDir dir;
    // The export root lies one level inside the temporary folder, so a file that climbed out by
    // one ".." would still land where the last check counts.
    const QString root = dir.path() + QStringLiteral("/out");
    QDir().mkpath(root);
    panel.folder = root;
    chooseFloors(panel, 1, {20, 21, 22});
    int written = -1, failed = -1;
    // The signal is handled during the export call, so both numbers can be read as soon as it
    // returns.
    QObject::connect(&panel, &EdoPropertyPanel::batchExportFinished, [&](int w, int f) { written = w, failed = f; });
    panel.SlotBatchExport();
    EXPECT_EQ(written, 2);
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(panel.messages.size(), 1);
    EXPECT_TRUE(panel.messages[0].startsWith(QStringLiteral("导出失败")));
    EXPECT_TRUE(panel.messages[0].contains(QLatin1Char('1')));
    // The slash is taken out of the names, which turns "../x" into "..x" and "a/b" into "ab". A
    // floor called just ".." has no slash to lose and would name the parent folder, so its element
    // is refused and counted as failed.
    EXPECT_EQ(filesUnder(root), (QStringList{"..x/柱/土建/柱;A;土建;2号楼-..x;1.png", "ab/柱/土建/柱;B;土建;2号楼-ab;2.png"}));
    EXPECT_EQ(filesUnder(dir.path()).size(), 2); // nothing beside the chosen folder
}

TEST_F(BatchCase, FloorDialogAsksForFloorsAndDropsMarksOnABuildingChange)
{
    struct Dialog : SelectExportFloors
    {
        using SelectExportFloors::SelectExportFloors;
        QStringList prompts;
        // Keeps the question as text in place of a message box, which would wait for a click.
        void prompt(const QString &text) override { prompts << text; }
    };
    Dialog dlg;
    // The floors to tick come as ids separated by semicolons, and a semicolon at the end does no
    // harm. Floor 11 is the second in its building, so item 1 starts ticked.
    dlg.init(QStringLiteral("11;"), 1);
    EXPECT_EQ(dlg.buildingBox()->count(), 2);
    EXPECT_EQ(dlg.buildingId(), 1u);
    QListWidget *list = dlg.floorList()->listWidget();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择单体楼层"));
    saveControlShot(&dlg, QStringLiteral("zyvviewer_property_floors.png"));

    dlg.buildingBox()->setCurrentIndex(1);
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    // With no floor ticked the dialog asks for one and stays open.
    dlg.accept();
    EXPECT_EQ(dlg.prompts, QStringList{QStringLiteral("Need select Floors ")});
    EXPECT_TRUE(dlg.isVisible());
    // The lower item is ticked first, yet the ids come out in the list's order, "20;22".
    list->item(2)->setCheckState(Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.floorIds(), QStringLiteral("20;22"));
    EXPECT_EQ(dlg.buildingId(), 2u);

    Dialog unknown;
    unknown.init(QString(), 999); // first building
    EXPECT_EQ(unknown.buildingId(), 1u);
}

TEST_F(PanelCase, PrintedPageCarriesTheCodeAndTheLine)
{
    project.addEdo(1, 10, 7, QStringLiteral("KZ-1<1-A><2-B>"));
    project.addEdo(2, 10, 7, QStringLiteral("KZ-2"));
    testsupport::TempDir dir;
    TestPanel panel;
    panel.show();
    // Here a semicolon stands before the axis, unlike in the label's caption, and without an axis
    // it is left out as well.
    const struct {
        quint64 id;
        const char *line;
    } cases[] = {{1, "柱;KZ-1;土建;1号楼-首层;<1-A> <2-B>"}, {2, "柱;KZ-2;土建;1号楼-首层"}};
    for (const auto &c : cases) {
        panel.showEdoById(c.id, true);
        EXPECT_EQ(panel.printText(), QString::fromUtf8(c.line));
        panel.pdfPath = dir.path() + QStringLiteral("/page%1.pdf").arg(c.id);
        panel.SlotPrintQRCode();
        ASSERT_TRUE(QFileInfo::exists(panel.pdfPath));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {panel.pdfPath, QStringLiteral("-")});
        text.waitForFinished(30000);
        // The page may break the line anywhere, so all white space is removed before the
        // comparison, and the blank in the axis goes from the expected text too.
        const QString printed = QString::fromUtf8(text.readAllStandardOutput())
                                    .normalized(QString::NormalizationForm_KC) // radicals the font maps
                                    .remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(printed, QString::fromUtf8(c.line).remove(QLatin1Char(' ')));
        QProcess png;
        const QString prefix = dir.path() + QStringLiteral("/page%1").arg(c.id);
        // With -singlefile the picture is named after the prefix alone, with no page number, so
        // its path is known. At 150 dots per inch the code is large enough for the reader.
        png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), panel.pdfPath, prefix});
        png.waitForFinished(30000);
        EXPECT_EQ(decode(prefix + QStringLiteral(".png")), panel.qrWidget()->text());
    }
    panel.pdfPath.clear(); // cancelled: nothing printed
    panel.SlotPrintQRCode();
    EXPECT_TRUE(panel.messages.isEmpty());
}

TEST_F(PanelCase, GridShowsTheGroupsAsParentsOfTheirProperties)
{
    Edo *edo = project.addEdo(1, 10, 7, QStringLiteral("A"),
                              {{"", "截面", "400", 0, 4, "几何"}, {"", "长度", "5", 0, 6, "几何"}, {"", "吊装顺序", "3", 0, 2}});
    TestPanel panel;
    panel.showEdo(edo, true);
    QVTGridDataSource *source = panel.propertyGrid()->gridSource();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->errorString().isEmpty()) << source->errorString().toStdString();
    // Does the queued rebuild at once, so the rows can be read without running the event loop.
    source->ensureFresh();
    QAbstractItemModel *m = panel.propertyGrid()->model();
    // Column 1 holds the name and column 2 the value. The group has the index 4 - 1 = 3 and so
    // comes after "吊装顺序" with 2.
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("吊装顺序"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("几何"));
    // The group is taken in column 0, since in Qt's tree models the children usually hang on the
    // first column.
    const QModelIndex group = m->index(1, 0);
    ASSERT_EQ(m->rowCount(group), 2);
    EXPECT_EQ(m->index(0, 1, group).data().toString(), QStringLiteral("截面"));
    EXPECT_EQ(m->index(1, 2, group).data().toString(), QStringLiteral("5"));
}
