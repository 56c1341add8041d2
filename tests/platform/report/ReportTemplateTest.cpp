// The ".jkq" template: the empty A4 report, round trips that keep what the
// engine does not know, and templates from outside that must fail cleanly.
#include <JKQMetaData.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// Reads report templates from XML, writes them back and checks what survives and what is refused.
// The round-trip tests parse with JKQMetaData::fromData(), inspect the fields, write with toData()
// and parse again, so a part that is lost or moved shows on the second reading. The refusal tests
// rely on both readers returning an empty result and filling the error string. expectEmptyReport()
// describes the default template once for the built, the re-read and the shipped one. The hook
// declared here lets the water mark test measure heap blocks in address-sanitized builds.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
#endif

namespace {

// The largest single heap block taken while watching (sanitized builds).
std::atomic<bool> g_watchHeap{false};
// Atomic because the hook runs on whichever thread allocates. It only grows while watching, so a
// caller resets it to 0 before each measurement.
std::atomic<size_t> g_largestBlock{0};

// Tells the caller whether g_largestBlock can be relied on. Without the address sanitizer nothing
// is measured and the result is false, so the size check has to be skipped.
bool watchLargestBlocks()
{
#if defined(__SANITIZE_ADDRESS__)
    // The static initialiser installs the hooks on the first call only. They stay in place
    // afterwards, which is why g_watchHeap decides whether a block counts.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void *, size_t n) {
            // This runs inside the allocator, so the hook must not allocate itself or it would
            // call itself again.
            if (!g_watchHeap.load(std::memory_order_relaxed))
                return;
            size_t seen = g_largestBlock.load(std::memory_order_relaxed);
            // A failed exchange reloads seen, so the loop ends either when n is stored or when
            // another thread has recorded something at least as large. With n at 300 and seen at
            // 100, another thread storing 500 ends the loop and 500 stays.
            while (n > seen && !g_largestBlock.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
            }
        },
        [](const volatile void *) {}) != 0;
    return installed;
#else
    return false;
#endif
}

// A missing attribute reads as an empty string, so comparing with a non-empty value also proves
// that the attribute is there.
QString attr(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString();
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the calling test goes on.
void expectEmptyReport(const JKQMetaData &m)
{
    EXPECT_EQ(m.version, QStringLiteral("1.0.0"));
    EXPECT_EQ(m.engineVersion, QStringLiteral("1.0.0"));
    EXPECT_TRUE(m.name.isEmpty());
    EXPECT_EQ(m.pageSetting.orientation, 0);
    EXPECT_EQ(m.pageSetting.paperNum, 9);
    EXPECT_EQ(m.pageSetting.paperWidth, 2100);
    EXPECT_EQ(m.pageSetting.paperHeight, 2968);
    for (int margin : {m.pageSetting.leftMargin, m.pageSetting.topMargin, m.pageSetting.rightMargin,
                       m.pageSetting.bottomMargin})
        EXPECT_EQ(margin, 150);
    // An ASSERT, because the loop below indexes four formats.
    ASSERT_EQ(m.formats.size(), 4);
    // left/top/right/bottom per format
    const int lines[4][4] = {{2, 2, 0, 2}, {0, 2, 0, 2}, {0, 2, 2, 2}, {0, 0, 0, 0}};
    // The first three formats together frame a row: the left end has no right line, the middle has
    // only top and bottom, and the right end has no left line. The fourth has no lines at all.
    for (int i = 0; i < 4; ++i) {
        const JKQCellFormat &f = m.formats[i];
        EXPECT_EQ(f.leftLine, lines[i][0]) << i;
        EXPECT_EQ(f.topLine, lines[i][1]) << i;
        EXPECT_EQ(f.rightLine, lines[i][2]) << i;
        EXPECT_EQ(f.bottomLine, lines[i][3]) << i;
        if (i < 3) {
            EXPECT_EQ(f.horzAlign, 3) << i;
        }
    }
    for (const JKQBand *b : {&m.header, &m.footer}) {
        EXPECT_EQ(b->displayType, 1);
        ASSERT_EQ(b->grid.rowCount(), 2);
        ASSERT_EQ(b->grid.colCount(), 4);
        // Only the first three widths are fixed here; the last column's width is not compared.
        EXPECT_EQ(b->grid.colWidths.mid(0, 3), (QVector<int>{230, 223, 223}));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) {
                // Cells number the formats from 1, so 4 means m.formats[3], the one without lines.
                EXPECT_EQ(b->grid.cell(r, c).format, 4);
                EXPECT_TRUE(b->grid.cell(r, c).text.isEmpty());
            }
    }
    ASSERT_EQ(m.detail.grid.rowCount(), 5);
    ASSERT_EQ(m.detail.grid.colCount(), 5);
    EXPECT_EQ(m.detail.grid.colWidths.mid(0, 4), (QVector<int>{177, 161, 163, 170}));
    // The second row uses the left end, two middles and the right end, which gives a frame around
    // four cells. The 0 in the fifth column names no format, as numbering starts at 1.
    const int second[5] = {1, 2, 2, 3, 0};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(m.detail.grid.cell(1, c).format, second[c]) << c;
    // Options are kept as text, so switches compare with "True" and numbers with their digits.
    for (const char *on : {"VertDivide", "HorzDivide", "NumericAutoWrap", "PrintTree", "ChangeMetaData", "DrawTextOptimize"})
        EXPECT_EQ(m.option(QLatin1String(on)), QStringLiteral("True")) << on;
    for (const char *zero : {"ColumnSpace", "RemainSpaceType", "BodyLineColor", "AutoFitToPage"})
        EXPECT_EQ(m.option(QLatin1String(zero)), QStringLiteral("0")) << zero;
    EXPECT_EQ(m.option(QStringLiteral("BodyLeftLineWidth")), QStringLiteral("2"));
    EXPECT_FALSE(m.outerRim);
}

} // namespace

TEST(ReportTemplate, EmptyReportReadsBackAfterWriting)
{
    const JKQMetaData m = JKQMetaData::emptyReport();
    expectEmptyReport(m);
    QString error;
    auto back = JKQMetaData::fromData(m.toData(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    expectEmptyReport(*back);
    // Comparing the written bytes also covers fields that expectEmptyReport() does not look at.
    EXPECT_EQ(back->toData(), m.toData());
}

TEST(ReportTemplate, ShippedEmptyTemplateIsTheEmptyReport)
{
    const QString file = testsupport::sourceDir() + QStringLiteral("/platform/report/templates/template.jkq");
    QString error;
    auto m = JKQMetaData::fromFile(file, &error);
    ASSERT_TRUE(m) << error.toStdString();
    expectEmptyReport(*m);
    // Both sides are written by toData(), so the layout of the shipped file's own XML does not
    // matter, only its content.
    EXPECT_EQ(m->toData(), JKQMetaData::emptyReport().toData());
}

TEST(ReportTemplate, RoundTripKeepsBindingsAndUnknownParts)
{
    // Known parts are mixed with ones the engine has no field for: the attributes Vendor, Shade,
    // Tip and Duplex, and the elements Note, BandScript and Chart. Escaped quotes, ampersands and
    // a line break test the writer's escaping.
    const QByteArray in = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Version="1.0.0" EngineVersion="1.0.0" Name="报表 &quot;A&quot;" Description="d" Vendor="x">
  <CellFormats>
    <CellFormat LeftLine="2" TopLine="1" RightLine="0" BottomLine="2" HorzAlign="2" VertAlign="3" WordWrap="False" FontName="Noto Serif CJK SC" FontSize="10.5" Bold="True" Shade="7"/>
  </CellFormats>
  <PageHeader DisplayType="1"><Grid RowCount="1" ColCount="2"><Col Index="1" Width="300"/><Row Index="1" Height="80"/>
    <Cell Row="1" Col="2" Format="1" Text="第[#Page]页" Tip="t"><Note lang="zh">备注</Note></Cell></Grid><BandScript>x &lt; y</BandScript></PageHeader>
  <Detail DisplayType="1"><Grid RowCount="2" ColCount="1"><Cell Row="2" Col="1" Format="0" Text="[CraftReport.Code]&#10;二行 &amp; &lt;"/></Grid></Detail>
  <PageFooter DisplayType="0"><Grid RowCount="0" ColCount="0"/></PageFooter>
  <Option VertDivide="True" Custom="5"/>
  <PageSetting Orientation="1" PaperNum="8" PaperWidth="2970" PaperHeight="4200" LeftMargin="100" TopMargin="120" RightMargin="130" BottomMargin="140" Binding="5" Duplex="1"/>
  <OuterRim Enabled="True"/>
  <Chart Kind="bar"><Series>1</Series><Series>2</Series></Chart>
</Report>)";
    QString error;
    auto m = JKQMetaData::fromData(in, &error);
    ASSERT_TRUE(m) << error.toStdString();
    // The first pass checks the template parsed from the text above, the second the one parsed
    // from what toData() wrote, with the same expectations.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(m->name, QStringLiteral("报表 \"A\""));
        EXPECT_EQ(attr(m->otherAttributes, "Vendor"), QStringLiteral("x"));
        ASSERT_EQ(m->formats.size(), 1);
        const JKQCellFormat &f = m->formats[0];
        EXPECT_EQ(f.topLine, 1);
        EXPECT_EQ(f.horzAlign, 2);
        EXPECT_EQ(f.vertAlign, 3);
        EXPECT_FALSE(f.wordWrap);
        EXPECT_TRUE(f.bold);
        EXPECT_DOUBLE_EQ(f.fontSize, 10.5);
        EXPECT_EQ(f.fontName, QStringLiteral("Noto Serif CJK SC"));
        EXPECT_EQ(attr(f.otherAttributes, "Shade"), QStringLiteral("7"));
        // Only column 1 has a Col element; the second column, without one, gets width 0.
        EXPECT_EQ(m->header.grid.colWidths, (QVector<int>{300, 0}));
        EXPECT_EQ(m->header.grid.rowHeights, (QVector<int>{80}));
        // Row and Col count from 1 in the file and from 0 in cell(), so Row 1, Col 2 is cell(0,
        // 1).
        const JKQCell &c = m->header.grid.cell(0, 1);
        EXPECT_EQ(c.text, QStringLiteral("第[#Page]页"));
        EXPECT_EQ(attr(c.otherAttributes, "Tip"), QStringLiteral("t"));
        ASSERT_EQ(c.other.size(), 1);
        EXPECT_EQ(c.other[0].name, QStringLiteral("Note"));
        EXPECT_EQ(c.other[0].text, QStringLiteral("备注"));
        ASSERT_EQ(m->header.other.size(), 1);
        EXPECT_EQ(m->header.other[0].text, QStringLiteral("x < y"));
        // An XML parser turns a raw line break inside an attribute into a space, so this holds on
        // the second pass only if the writer escapes the break.
        EXPECT_EQ(m->detail.grid.cell(1, 0).text, QStringLiteral("[CraftReport.Code]\n二行 & <"));
        EXPECT_EQ(m->footer.displayType, 0);
        EXPECT_EQ(m->option(QStringLiteral("Custom")), QStringLiteral("5"));
        EXPECT_EQ(m->pageSetting.orientation, 1);
        // With orientation 1 the sides swap, and the page is as wide as the paper is high: 4200,
        // not 2970.
        EXPECT_EQ(m->pageSetting.pageWidth(), 4200);
        EXPECT_EQ(m->pageSetting.binding, 5);
        EXPECT_EQ(attr(m->pageSetting.otherAttributes, "Duplex"), QStringLiteral("1"));
        EXPECT_TRUE(m->outerRim);
        ASSERT_EQ(m->other.size(), 1);
        EXPECT_EQ(m->other[0].name, QStringLiteral("Chart"));
        ASSERT_EQ(m->other[0].children.size(), 2);
        EXPECT_EQ(m->other[0].children[1].text, QStringLiteral("2"));
        // The template is replaced by its own written and re-read form for the next pass.
        m = JKQMetaData::fromData(m->toData(), &error);
        ASSERT_TRUE(m) << error.toStdString();
    }
}

TEST(ReportTemplate, SaveIsAtomicAndReportsFailure)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("r.jkq"));
    JKQMetaData m = JKQMetaData::emptyReport();
    m.name = QStringLiteral("一");
    QString error;
    ASSERT_TRUE(m.save(file, &error)) << error.toStdString();
    // The folder "missing" does not exist, so this save has to return false and give a reason.
    EXPECT_FALSE(m.save(dir.file(QStringLiteral("missing/r.jkq")), &error));
    EXPECT_FALSE(error.isEmpty());
    auto back = JKQMetaData::fromFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("一"));
}

TEST(ReportTemplate, WaterMarkSurvivesAndDecodes)
{
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    JKQMetaData m = JKQMetaData::emptyReport();
    // The text names the image class, then after a semicolon the file name, an equals sign and the
    // encoded picture.
    m.waterMark()->setBackImage(jkq::imageClassName(QStringLiteral("m.png")) + QStringLiteral(";m.png=") +
                                jkq::graphicText(img));
    m.waterMark()->setBackImageOpacity(50);
    m.waterMark()->setBackImagePictureStyle(0);
    auto back = JKQMetaData::fromData(m.toData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->waterMark()->backImageOpacity(), 50);
    ASSERT_FALSE(back->waterMark()->image().isNull());
    EXPECT_EQ(back->waterMark()->image().size(), QSize(8, 4));
    // Checks a decoded pixel as well as the size, so a blank picture of the right size would not
    // pass.
    EXPECT_EQ(back->waterMark()->image().pixelColor(1, 1), QColor(Qt::red));
}

// A water mark's size is checked before its picture is decoded: a few
// kilobytes that claim a huge picture take no memory for it.
TEST(ReportTemplate, HugeWaterMarksAreRefusedUndecoded)
{
    QByteArray large;
    {
        // One flat shade compresses to very little, while the decoded picture needs at least
        // 36,000,000 bytes.
        QImage grey(6000, 6000, QImage::Format_Grayscale8); // 36 M pixels, a few KB as PNG
        grey.fill(128);
        QBuffer b(&large);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(grey.save(&b, "PNG"));
    }
    // A header claiming 20000 x 20000 pixels, then nothing.
    QByteArray claimed = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // Appends width and height with the high byte first, as PNG stores them: 20000 becomes 00 00
    // 4E 20.
    for (quint32 v : {20000u, 20000u})
        for (int s = 24; s >= 0; s -= 8)
            claimed.append(char((v >> s) & 0xFF));
    claimed += QByteArray::fromHex("0806000000");
    const struct {
        const char *name;
        QByteArray png;
    } cases[] = {{"36 M pixels", large}, {"a header of 400 M pixels", claimed}};
    const bool watching = watchLargestBlocks();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JKQWaterMark mark;
        // Built before the watch starts, so the memory for the text itself is not counted.
        const QString text = QStringLiteral("QImage;m.png=") + QString::fromLatin1(c.png.toBase64());
        g_largestBlock = 0;
        // The watch covers just the call that takes in the picture, and the largest block is reset
        // for each case.
        g_watchHeap = true;
        mark.setBackImage(text);
        g_watchHeap = false;
        EXPECT_TRUE(mark.image().isNull());
        if (watching) {
            // The limit is 4 MiB, or 4,194,304 bytes. That leaves room for handling the encoded
            // text but is far below the 36 million bytes the first picture would need.
            EXPECT_LT(g_largestBlock.load(), size_t(4) << 20);
        }
    }
}

// Templates travel with projects: each of these must fail with a reason,
// not crash, not read other files, not exhaust memory.
TEST(ReportTemplate, HostileTemplatesFailCleanly)
{
    testsupport::TempDir dir;
    // The planted word makes it visible if the entity in the first case ever pulls this file in.
    const QString secret = dir.write(QStringLiteral("secret.txt"), "TOPSECRET");
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    QByteArray deep = head + "<Report>";
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    // Some cases sit close to a limit: 10001 rows is one more than LimitsStillAcceptTheLargestGrid
    // allows, row 3 is one past a grid of two, and the margins of 1500 and 1000 each fit a width
    // of 2100 but not together. Entities are refused whether they point to a file, expand inside
    // the document or are undeclared.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"local-file entity",
         head + "<!DOCTYPE Report [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() +
             "\">]><Report Name=\"&x;\"><Detail><Grid RowCount=\"1\" ColCount=\"1\"><Cell Row=\"1\" Col=\"1\" Text=\"&x;\"/></Grid></Detail></Report>"},
        {"internal entity bomb",
         head + "<!DOCTYPE Report [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Report Name=\"&b;\"/>"},
        {"undeclared entity", head + "<Report Name=\"x\">&x;</Report>"},
        {"million cells", head + "<Report><Detail><Grid RowCount=\"1000\" ColCount=\"1000\"/></Detail></Report>"},
        {"too many rows", head + "<Report><Detail><Grid RowCount=\"10001\" ColCount=\"1\"/></Detail></Report>"},
        {"negative size", head + "<Report><Detail><Grid RowCount=\"-5\" ColCount=\"3\"/></Detail></Report>"},
        {"cell outside grid",
         head + "<Report><Detail><Grid RowCount=\"2\" ColCount=\"2\"><Cell Row=\"3\" Col=\"1\"/></Grid></Detail></Report>"},
        {"not a number", head + "<Report><PageSetting PaperWidth=\"wide\"/></Report>"},
        {"margins over the paper", head + "<Report><PageSetting LeftMargin=\"1500\" RightMargin=\"1000\"/></Report>"},
        {"broken XML", head + "<Report><Detail><Grid RowCount=\"1\"></Detail></Report>"},
        {"truncated", head + "<Report Version=\"1.0.0\"><CellFormats>"},
        {"other root", head + "<Workbook/>"},
        {"empty", QByteArray()},
        {"deep nesting", deep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Each case goes through a file, so it takes the same path as a template opened from disk.
        const QString file = dir.write(QStringLiteral("t.jkq"), c.data);
        auto m = JKQMetaData::fromFile(file, &error);
        EXPECT_FALSE(m);
        EXPECT_FALSE(error.isEmpty());
        // The reason given must not carry the other file's content either.
        EXPECT_FALSE(error.contains(QStringLiteral("TOPSECRET")));
    }
}

TEST(ReportTemplate, OversizedFileIsRefusedUnread)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("big.jkq"));
    {
        // The inner block closes the file, which flushes it before fromFile() opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A proper beginning, so that the refusal comes from the size and not from the first
        // bytes.
        f.write("<?xml version=\"1.0\"?><Report>");
        ASSERT_TRUE(f.resize(100 * 1024 * 1024)); // sparse: 100 MB without writing them
    }
    QString error;
    EXPECT_FALSE(JKQMetaData::fromFile(file, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
    // One byte over the limit is the smallest size to refuse, and data already in memory is held
    // to the same limit.
    EXPECT_FALSE(JKQMetaData::fromData(QByteArray(JKQMetaData::maxFileSize + 1, ' '), &error));
    EXPECT_FALSE(JKQMetaData::fromFile(dir.file(QStringLiteral("none.jkq")), &error));
    // For a file that cannot be opened, the message has to name it.
    EXPECT_TRUE(error.contains(QStringLiteral("none.jkq")));
}

TEST(ReportTemplate, LimitsStillAcceptTheLargestGrid)
{
    // 10000 rows and 256 columns are reached in two separate grids, so each bound is tested
    // without a huge number of cells.
    const QByteArray in = "<Report><Detail><Grid RowCount=\"10000\" ColCount=\"2\"/></Detail>"
                          "<PageHeader><Grid RowCount=\"1\" ColCount=\"256\"/></PageHeader></Report>";
    QString error;
    auto m = JKQMetaData::fromData(in, &error);
    ASSERT_TRUE(m) << error.toStdString();
    EXPECT_EQ(m->detail.grid.rowCount(), 10000);
    EXPECT_EQ(m->header.grid.colCount(), 256);
}

// A template with several Option elements saves into one that reads again
// and holds the same options; the first element's value counts.
TEST(ReportTemplate, RepeatedOptionsSaveIntoATemplateThatReads)
{
    // Attributes of all Option elements are merged, and the first value of a name wins. In the
    // second case A stays 1 and B is 3, so the later A="2" and B="4" are ignored. In the third the
    // empty first element does not hide ColumnSpace from the next one.
    const struct {
        const char *options;
        const char *name;
        const char *value;
    } cases[] = {
        {R"(<Option VertDivide="True"/><Option VertDivide="False"/>)", "VertDivide", "True"},
        {R"(<Option A="1"><Note/></Option><Option A="2" B="3"><Note/></Option><Option B="4"/>)", "B", "3"},
        {R"(<Option/><Option ColumnSpace="7"/>)", "ColumnSpace", "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        QString error;
        auto m = JKQMetaData::fromData(QByteArray("<Report>") + c.options + "</Report>", &error);
        ASSERT_TRUE(m) << error.toStdString();
        const QByteArray text = m->toData();
        auto back = JKQMetaData::fromData(text, &error);
        ASSERT_TRUE(back) << error.toStdString() << "\n" << text.toStdString();
        // Writing the re-read template must give the same bytes, so repeated saves do not drift.
        EXPECT_EQ(back->toData(), text);
        EXPECT_EQ(m->option(QLatin1String(c.name)), QLatin1String(c.value));
        EXPECT_EQ(back->option(QLatin1String(c.name)), QLatin1String(c.value));
    }
}

// An unknown element that shares the name of a known one must come back
// where it was, not turn into a format, band or cell elsewhere.
TEST(ReportTemplate, UnknownElementsStayInTheirParent)
{
    // Each known name stands here under a parent where it has no meaning, such as PageHeader
    // inside Option or Cell inside Col.
    const QByteArray in = "<Report>"
                          "<CellFormats><CellFormats><CellFormat LeftLine=\"9\"/></CellFormats>"
                          "<CellFormat TopLine=\"1\"/></CellFormats>"
                          "<Option A=\"1\"><PageHeader/></Option>"
                          "<PageSetting><CellFormats/></PageSetting>"
                          "<OuterRim Enabled=\"True\"><Detail/></OuterRim>"
                          "<Detail><Grid RowCount=\"1\" ColCount=\"1\"><Col Index=\"1\"><Cell Row=\"1\" Col=\"1\" Text=\"x\"/></Col></Grid></Detail>"
                          "</Report>";
    QString error;
    auto m = JKQMetaData::fromData(in, &error);
    ASSERT_TRUE(m) << error.toStdString();
    // The first written form is the reference for both passes: each re-read template has to write
    // exactly this text again.
    QByteArray text = m->toData();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Only the CellFormat directly under the outer CellFormats counts; the one with LeftLine
        // 9, a level deeper, must not become a format.
        ASSERT_EQ(m->formats.size(), 1);
        EXPECT_EQ(m->formats[0].topLine, 1);
        // otherInside is keyed by the name of the parent element and holds the unknown children
        // found in it.
        EXPECT_EQ(m->otherInside.value(QStringLiteral("CellFormats")).size(), 1);
        // value(0) gives a default element when the list is empty, so a lost child fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(m->otherInside.value(QStringLiteral("Option")).value(0).name, QStringLiteral("PageHeader"));
        EXPECT_EQ(m->otherInside.value(QStringLiteral("OuterRim")).value(0).name, QStringLiteral("Detail"));
        // The PageHeader inside Option must not have become the report's header.
        EXPECT_EQ(m->header.grid.rowCount(), 0);
        EXPECT_TRUE(m->detail.grid.cell(0, 0).text.isEmpty()); // a cell inside a column is no cell
        EXPECT_TRUE(m->outerRim);
        m = JKQMetaData::fromData(text, &error);
        ASSERT_TRUE(m) << error.toStdString();
        EXPECT_EQ(m->toData(), text);
    }
}
