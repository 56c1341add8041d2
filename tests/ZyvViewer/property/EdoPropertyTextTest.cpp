/*
 * Checks the text helpers of EdoPropertyText, and the fonts they are measured with, against
 * literal expected results. Most tests walk a local table of inputs and outputs and stream the
 * input into the failure message, so a broken row identifies itself. The last two tests work with
 * real fonts, so they need a running QGuiApplication and depend on the fonts installed on the
 * machine.
 */
#include <EdoPropertyText.h>
#include <LabelFonts.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace EdoPropertyText;

TEST(EdoPropertyText, NamesSplitIntoNameAndAxisPart)
{
    // A leading "<" does not start the axis part, so "<a>KZ<1-A><2-B>" is cut at the later "<" and
    // its name comes out empty. The blank is inserted only between exactly two axis groups.
    const struct {
        const char *edoName, *name, *position;
    } cases[] = {
        {"KZ-1<1-A><2-B>", "KZ-1", "<1-A> <2-B>"},
        {"<1-A>", "<1-A>", ""},             // the only "<" leads: whole name
        {"KZ-1", "KZ-1", ""},
        {"KZ-1<1-A", "KZ-1<1-A", ""},       // no ">"
        {"KZ-1<1-A>", "KZ-1", "<1-A>"},
        {"L<1><2><3>", "L", "<1><2><3>"},  // three ">": no blank
        {"<a>KZ<1-A><2-B>", "", "<1-A> <2-B>"},
    };
    for (const auto &c : cases) {
        const NameParts p = splitName(QString::fromUtf8(c.edoName));
        EXPECT_EQ(p.name, QString::fromUtf8(c.name)) << c.edoName;
        EXPECT_EQ(p.position, QString::fromUtf8(c.position)) << c.edoName;
    }
}

TEST(EdoPropertyText, ValuesFormatByTheirType)
{
    // Type 2 drops the brackets and trailing zeros and turns unreadable text into 0, while type 3
    // gives two decimals or keeps the raw text. Type 1 strips brackets only as a pair. The -1 rows
    // show that blanking depends on the code as well as the type: "Len" hides it for types 0 to 2,
    // "Other" never does.
    const struct {
        const char *code;
        int type;
        const char *raw, *shown;
    } cases[] = {
        {"W", 2, "(2.50)", "2.5"},
        {"W", 2, "3", "3"},
        {"W", 2, "x", "0"},
        {"W", 2, "(0.125)", "0.125"},
        {"G", 1, "(C30)", "C30"},
        {"G", 1, "(C30", "(C30"},
        {"N", 3, "12", "12.00"},
        {"N", 3, "abc", "abc"},
        {"N", 1, "", ""},
        {"N", 0, "(x)", "(x)"},
        {"Len", 0, "-1", ""},
        {"Len", 1, "-1", ""},
        {"Len", 2, "-1", ""},
        {"Len", 3, "-1", "-1.00"},
        {"Other", 0, "-1", "-1"},
        {"Other", 2, "-1", "-1"},
        {"Other", 3, "-1", "-1.00"},
        {"SaddleBeamID", 2, "(-1.000)", ""},
    };
    for (const auto &c : cases) {
        EdoProperty p;
        p.code = QString::fromLatin1(c.code);
        p.valueType = c.type;
        p.value = QString::fromUtf8(c.raw);
        EXPECT_EQ(formatValue(p), QString::fromUtf8(c.shown)) << c.code << " " << c.type << " " << c.raw;
    }
}

TEST(EdoPropertyText, ScanTextCarriesProjectTrackingAndElement)
{
    const QString base = scanPageBase(QStringLiteral("https://c.example/abc/api/mirel-collaboration-service/v4/"));
    EXPECT_EQ(base, QStringLiteral("https://c.example/abc/mirel/mirel-app/freePermission/#/TrackScan?p="));
    EXPECT_EQ(scanText(base, QStringLiteral("42"), QStringLiteral("8;9"), 123, QStringLiteral("uk")),
              base + QStringLiteral("GJ;42;8;9;123,uk"));
    // The tracking text "8;9" fills two fields, so an empty one must yield two nulls to keep later
    // fields in position.
    EXPECT_EQ(scanText(base, QStringLiteral("42"), QString(), 123, QStringLiteral("uk")),
              base + QStringLiteral("GJ;42;null;null;123,uk"));
}

TEST(EdoPropertyText, LabelFileNamesDropWhatFilesCannotCarry)
{
    // Angle brackets become round ones, whereas the other forbidden characters vanish without a
    // substitute.
    const struct {
        const char *caption;
        quint64 id;
        const char *file;
    } cases[] = {
        {"柱;KZ-1;土建;1号楼-首层<1-A> <2-B>", 123, "柱;KZ-1;土建;1号楼-首层(1-A) (2-B);123.png"},
        {"柱;K:Z?1;土建;F", 5, "柱;KZ1;土建;F;5.png"},
        {"a\\b/c*d\"e|f", 1, "abcdef;1.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelFileName(QString::fromUtf8(c.caption), c.id), QString::fromUtf8(c.file)) << c.caption;
}

TEST(EdoPropertyText, FolderPartsStayOneLevelOrAreRefused)
{
    // An empty result means refusal. Dots are refused only when they make up the whole name:
    // "../x" loses its slash and stays as "..x".
    const struct {
        const char *name, *part;
    } cases[] = {
        {"首层", "首层"}, {"../x", "..x"}, {"a/b", "ab"}, {"..", ""}, {".", ""}, {"", ""},
        {"/", ""}, {"<B1>", "(B1)"}, {"a\\..", "a.."}, {"x\ny", "xy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folderPart(QString::fromUtf8(c.name)), QString::fromUtf8(c.part)) << c.name;
}

TEST(EdoPropertyText, LineCountIsTheAdvanceOverTheWidthRoundedUp)
{
    const QFont font = LabelFonts::lineFont(15, false);
    const QFontMetrics m(font);
    // Texts whose advance (with two blanks) lies on both sides of the widths.
    for (const QString &text : {QStringLiteral("名称:KZ-1"), QStringLiteral("截面:400×400 混凝土强度等级 C30 抗渗等级 P6 钢筋")}) {
        const int w = m.horizontalAdvance(text + QStringLiteral("  "));
        for (int width : {285, w, w + 1, w - 1, w / 3}) {
            // Guards the division and remainder below against a zero width.
            if (width <= 0)
                continue;
            // Rounds up in integers: an advance of 600 over 285 gives 2 plus 1, so 3 lines.
            const int expected = w / width + (w % width ? 1 : 0);
            EXPECT_EQ(lineCount(font, text, width), expected) << text.toStdString() << " " << width;
        }
        EXPECT_EQ(lineCount(font, text, w), 1);
        EXPECT_EQ(lineCount(font, text, w - 1), 2);
    }
}

TEST(EdoPropertyText, LabelFacesArePinnedToTheInstalledCjkFonts)
{
    // QFontInfo reports the font actually matched, so a silent fallback to another family fails
    // here.
    EXPECT_EQ(QFontInfo(LabelFonts::lineFont(15, false)).family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(QFontInfo(LabelFonts::captionFont()).family(), QStringLiteral("Noto Serif CJK SC"));
}
