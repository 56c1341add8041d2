// Tracking label content: lines from detail data and element properties,
// remembered names, moves, checks, and the scan link read back from its QR code.
#include <QRWidget.h>
#include <TempDir.h>
#include <TrackLabelContent.h>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Lines = QVector<QPair<QString, QString>>;
using Pairs = QList<QPair<QString, QString>>;

// Names of the printed lines in label order, with the values left out.
QStringList names(const TrackLabelContent &c)
{
    QStringList out;
    for (const auto &l : c.labelLines())
        out.append(l.first);
    return out;
}

// 楼层 appears twice on purpose, with 1F and then 2F: the default lines take the later value, a
// remembered name takes the first row. The planned-time entry is not among the default lines.
const Lines kDetail = {{QStringLiteral("跟踪编号"), QStringLiteral("ZJ-1")},
                       {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
                       {QStringLiteral("楼层"), QStringLiteral("1F")},
                       {QStringLiteral("位置"), QStringLiteral("A-3")},
                       {QStringLiteral("放样-计划完成时间"), QStringLiteral("2020-03-01")},
                       {QStringLiteral("楼层"), QStringLiteral("2F")}};

// Each property stands for one case: a name and a group padded with spaces, a number with too many
// decimals, an empty value, no group, a hidden one, the QRCode key, and a name of spaces only. The
// padded group has to end up as the same group as the unpadded one.
TrackLabelContent::Element element()
{
    TrackLabelContent::Element e;
    e.specialtyName = QStringLiteral("结构");
    e.elementTypeName = QStringLiteral("桩");
    e.properties = {{QStringLiteral("a"), QStringLiteral(" 长度 "), QStringLiteral(" 尺寸 "), 2, QStringLiteral("12.345678"), true, 2},
                    {QStringLiteral("b"), QStringLiteral("宽度"), QStringLiteral("尺寸"), 2, QString(), true, 1},
                    {QStringLiteral("c"), QStringLiteral("材质"), QString(), 1, QStringLiteral("C30"), true, 1},
                    {QStringLiteral("d"), QStringLiteral("隐藏"), QString(), 1, QStringLiteral("x"), false, 0},
                    {QStringLiteral("QRCode"), QStringLiteral("码"), QString(), 1, QStringLiteral("x"), true, 0},
                    {QStringLiteral("e"), QStringLiteral("  "), QString(), 1, QStringLiteral("x"), true, 0}};
    return e;
}

// Returns 0 when no row has the name; the rows count 0 as "no parent", too. Without a break in the
// loop the last of several equal names wins, so callers use it where the name occurs once.
int rowOf(const TrackLabelContent &c, const QString &name)
{
    int id = 0;
    for (const auto &r : c.rows())
        if (r.name == name)
            id = r.id;
    return id;
}

// The remembered names are a global that fill() reads and storeLineNames() writes. Clearing it
// before and after each test keeps one test's names out of the next.
class TrackLabelContentTest : public ::testing::Test
{
protected:
    void SetUp() override { g_lastPrintPropertyNames.clear(); }
    void TearDown() override { g_lastPrintPropertyNames.clear(); }
};

} // namespace

TEST_F(TrackLabelContentTest, LabelLinesWithAndWithoutRememberedNames)
{
    const TrackLabelContent::Element e = element();
    struct Case
    {
        const char *what;
        QVector<QString> remembered;
        bool useLast, withElement;
        Pairs lines;
    };
    // The two flags choose between four paths: useLast takes the remembered names alone and in
    // their order, otherwise the default names come first and remembered extras follow. Without an
    // element, names that come from it, such as 专业, have no row and drop out.
    const QList<Case> cases = {
        {"defaults; the later 楼层 counts", {}, false, false,
         {{QStringLiteral("跟踪编号"), QStringLiteral("ZJ-1")}, {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
          {QStringLiteral("楼层"), QStringLiteral("2F")}, {QStringLiteral("位置"), QStringLiteral("A-3")}}},
        {"defaults with an element", {}, false, true,
         {{QStringLiteral("跟踪编号"), QStringLiteral("ZJ-1")}, {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
          {QStringLiteral("专业"), QStringLiteral("结构-桩")}, {QStringLiteral("楼层"), QStringLiteral("2F")},
          {QStringLiteral("位置"), QStringLiteral("A-3")}}},
        {"remembered names only, in their order", {QStringLiteral("长度"), QStringLiteral("跟踪名称"), QStringLiteral("专业")},
         true, true,
         {{QStringLiteral("长度"), QStringLiteral("12.346")}, {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
          {QStringLiteral("专业"), QStringLiteral("结构-桩")}}},
        {"without the element the element's names drop out", {QStringLiteral("跟踪名称"), QStringLiteral("专业")}, true,
         false, {{QStringLiteral("跟踪名称"), QStringLiteral("桩1")}}},
        {"remembered楼层 takes the first row of that name", {QStringLiteral("楼层")}, true, false,
         {{QStringLiteral("楼层"), QStringLiteral("1F")}}},
        {"defaults then remembered extra, none twice", {QStringLiteral("跟踪编号"), QStringLiteral("材质")}, false, true,
         {{QStringLiteral("跟踪编号"), QStringLiteral("ZJ-1")}, {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
          {QStringLiteral("专业"), QStringLiteral("结构-桩")}, {QStringLiteral("楼层"), QStringLiteral("2F")},
          {QStringLiteral("位置"), QStringLiteral("A-3")}, {QStringLiteral("材质"), QStringLiteral("C30")}}},
        {"a name that matches nothing is skipped", {QStringLiteral("不存在")}, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set before fill(), which chooses the lines from it.
        g_lastPrintPropertyNames = c.remembered;
        TrackLabelContent content;
        content.fill(kDetail, c.withElement ? &e : nullptr, c.useLast);
        EXPECT_EQ(content.labelLines(), c.lines);
        // A row's print flag and the label order are two records of the same fact, so a row must
        // be flagged exactly when its id is in the order.
        for (const auto &r : content.rows())
            EXPECT_EQ(r.isPrint, content.labelOrder().contains(r.id)) << r.name.toStdString();
    }
}

TEST_F(TrackLabelContentTest, ElementRowsAreGroupedSortedAndFormatted)
{
    const TrackLabelContent::Element e = element();
    TrackLabelContent content;
    content.fill({}, &e, false);
    QStringList listed;
    // Writes each row as name|value|group, with the group's name looked up through parentId. This
    // shows the order, the formatting and the nesting in one comparison; 长度, for example, becomes
    // "长度|12.346|尺寸".
    for (const auto &r : content.rows())
        listed.append(QStringLiteral("%1|%2|%3").arg(r.name, r.value).arg(r.parentId ? content.row(r.parentId)->name : QString()));
    // no "明细数据" without lines; hidden, QR and unnamed properties left out;
    // equal orders keep the key order (宽度 "b" before 材质 "c")
    EXPECT_EQ(listed, QStringList({QStringLiteral("专业|结构-桩|"), QStringLiteral("尺寸||"), QStringLiteral("宽度||尺寸"),
                                   QStringLiteral("材质|C30|"), QStringLiteral("长度|12.346|尺寸")}));
    // The element's properties are listed but not printed by default; of its rows just the
    // combined 专业 line is.
    EXPECT_EQ(names(content), QStringList{QStringLiteral("专业")});

    // Filling again replaces the earlier content, so with no detail and no element nothing may
    // remain.
    content.fill({}, nullptr, false);
    EXPECT_TRUE(content.rows().isEmpty());
    EXPECT_TRUE(content.labelLines().isEmpty());
}

TEST_F(TrackLabelContentTest, MovesAndChecks)
{
    TrackLabelContent content;
    // The first four entries leave out the second 楼层, so each name stands for one row and rowOf()
    // is unambiguous.
    content.fill(kDetail.mid(0, 4), nullptr, false);
    const int code = rowOf(content, QStringLiteral("跟踪编号")), place = rowOf(content, QStringLiteral("位置"));
    const int floor = rowOf(content, QStringLiteral("楼层"));
    EXPECT_FALSE(content.canMoveUp(code));
    EXPECT_FALSE(content.moveUp(code));
    EXPECT_FALSE(content.canMoveDown(place));
    EXPECT_FALSE(content.moveDown(place));
    EXPECT_EQ(names(content), QStringList({QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("楼层"),
                                           QStringLiteral("位置")}));
    // From code, name, floor, place: moving the floor up gives code, floor, name, place, and
    // moving the code down then gives floor, code, name, place.
    EXPECT_TRUE(content.moveUp(floor));
    EXPECT_TRUE(content.moveDown(code));
    EXPECT_EQ(names(content), QStringList({QStringLiteral("楼层"), QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"),
                                           QStringLiteral("位置")}));
    // unchecking and checking again puts the line at the end
    content.setPrinted(floor, false);
    EXPECT_FALSE(content.row(floor)->isPrint);
    // A row that is not printed has no place in the label order, so there is nothing to move.
    EXPECT_FALSE(content.canMoveUp(floor));
    content.setPrinted(floor, true);
    EXPECT_EQ(names(content), QStringList({QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("位置"),
                                           QStringLiteral("楼层")}));
    EXPECT_EQ(content.labelLines().last().second, QStringLiteral("1F"));
    // a group row never becomes a line
    content.setPrinted(rowOf(content, QStringLiteral("明细数据")), true);
    EXPECT_EQ(content.labelLines().size(), 4);
    // one line: nothing moves
    TrackLabelContent single;
    single.fill({{QStringLiteral("跟踪名称"), QStringLiteral("x")}}, nullptr, false);
    EXPECT_FALSE(single.canMoveUp(rowOf(single, QStringLiteral("跟踪名称"))));
    EXPECT_FALSE(single.canMoveDown(rowOf(single, QStringLiteral("跟踪名称"))));

    // Stores the names in their present order, including the moves and the re-checked floor at the
    // end, for a later fill() that uses the last names.
    content.storeLineNames();
    EXPECT_EQ(g_lastPrintPropertyNames, QVector<QString>({QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"),
                                                          QStringLiteral("位置"), QStringLiteral("楼层")}));
}

TEST_F(TrackLabelContentTest, ScanLinkDecodesFromTheDrawnCode)
{
    // The link keeps the scheme and host of the service address and replaces its path. The p
    // parameter is GJ followed by the two arguments, joined with semicolons.
    const QString link = TrackLabelContent::scanLink(
        QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/"), QStringLiteral("5"),
        QStringLiteral("7;9"));
    EXPECT_EQ(link, QStringLiteral("https://cloud.example.test/mirel/mirel-app/freePermission/#/TrackScan?p=GJ;5;7;9"));
    // The text of the link has been checked by now; without the external reader just the decoding
    // is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    QRWidget qr;
    qr.setQRData(link, 3);
    const QImage code = qr.grab().toImage();
    // as placed on the label: on the white print area
    QImage label(code.width() + 40, code.height() + 40, QImage::Format_RGB32);
    label.fill(Qt::white);
    // The temporary painter ends with this statement, so nothing is painting on the image when it
    // is saved.
    QPainter(&label).drawImage(20, 20, code);
    testsupport::TempDir dir;
    const QString file = dir.path() + QStringLiteral("/label.png");
    ASSERT_TRUE(label.save(file));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), file});
    ASSERT_TRUE(zbar.waitForFinished(20000));
    // trimmed() removes a line end that may follow the decoded data, so the rest can be compared
    // with the link as a whole.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), link);
}
