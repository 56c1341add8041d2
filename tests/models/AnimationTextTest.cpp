/*
 * Feeds key-frame texts to AnimationEntManager and checks the records that come back. Most cases
 * fill an Action, let animtext turn it into bytes, in places damage those bytes by a replace or a
 * cut, and parse them through read(). What they expect rests partly on the defaults of Action,
 * such as id 1, pid 0 and identity key frames, so a change there reaches these tests too. The last
 * case goes through a real folder and the Global singleton instead of a byte array.
 */
#include "AnimationEntManager.h"

#include "AnimationTextWriter.h"
#include "TempDir.h"

#include <Global.h>
#include <Singleton.h>

#include <gtest/gtest.h>

namespace {

using animtext::Action;
using animtext::actionText;
using animtext::fileText;
using animtext::gbk;

std::vector<AnimationActionRecord> read(const QByteArray &text)
{
    return AnimationEntManager::readAnimationText(text);
}

// Keeps the order of the records, so comparing the result checks order as well as membership. It
// does not go down into children; a test calls it again on a record's own list.
std::vector<quint32> ids(const std::vector<AnimationActionRecord> &records)
{
    std::vector<quint32> out;
    for (const auto &r : records)
        out.push_back(r.id);
    return out;
}

TEST(AnimationText, KeywordsAreComparedAsGbkBytes)
{
    // 动 B6AF, 作 D7F7 in code page 936; a UTF-8 keyword must not match.
    EXPECT_EQ(gbk("动作:"), QByteArray::fromHex("b6afd7f73a"));
    Action a;
    QByteArray utf8 = fileText({a});
    // replace() changes every match, so the group flag's keyword, which ends in the same five
    // bytes, becomes half GBK and half UTF-8 as well.
    utf8.replace(gbk("动作:"), QByteArray("动作:"));
    EXPECT_TRUE(read(utf8).empty());
    EXPECT_EQ(read(fileText({a})).size(), 1u);
}

TEST(AnimationText, HeaderAndVersionMustMatch)
{
    Action a;
    const QByteArray body = actionText(a);
    struct Case
    {
        const char *label;
        QByteArray text;
        size_t expected;
    };
    // Where a body follows, it is the same valid block, so a count of 0 comes from the header in
    // front of it.
    for (const Case &c : {Case{"good", animtext::header(100) + body, 1},
                          Case{"version 101", animtext::header(101) + body, 0},
                          Case{"version 99", animtext::header(99) + body, 0},
                          Case{"header in other case", "korvan.zyv.animation.export.file Version 100\n" + body, 0},
                          Case{"no version keyword", "Korvan.ZYV.Animation.Export.File 100\n" + body, 0},
                          Case{"header only", animtext::header(100), 0},
                          Case{"empty", QByteArray(), 0},
                          Case{"tabs and blank lines as separators",
                               "\n\nKorvan.ZYV.Animation.Export.File\t\tVersion\r\n100\r\n" + body, 1}})
        EXPECT_EQ(read(c.text).size(), c.expected) << c.label;
}

TEST(AnimationText, FieldsOfOneAction)
{
    Action a;
    // The writer copies the name as it is, so the $ signs reach the parser, which has to turn them
    // into spaces in both the record and its end frame.
    a.name = "crane$arm$2";
    a.id = 7;
    a.loop = true;
    a.pingPong = true;
    a.enabled = false;
    // Start lies after end on purpose: the record must hold them in order, 10 and 30.
    a.start = 30;
    a.end = 10;
    // Written as "3 7 -1"; the closing -1 must not turn up among the related elements.
    a.elements = {3, 7};
    a.to[AnimationKeyFrame::P1] = 12.5f;
    a.to[AnimationKeyFrame::S + 2] = 3e-2f;
    a.to[AnimationKeyFrame::Extra + 5] = -4.0f;
    const auto records = read(fileText({a}));
    ASSERT_EQ(records.size(), 1u);
    const AnimationActionRecord &r = records[0];
    EXPECT_EQ(r.name, QStringLiteral("crane arm 2"));
    EXPECT_EQ(r.id, 7u);
    EXPECT_EQ(r.pid, 0u);
    EXPECT_FALSE(r.isGroup);
    EXPECT_FALSE(r.enabled);
    EXPECT_TRUE(r.loop);
    EXPECT_TRUE(r.pingPong);
    EXPECT_EQ(r.startTime, 10.0);
    EXPECT_EQ(r.endTime, 30.0);
    EXPECT_EQ(r.relatedElements, (QList<qint64>{3, 7}));
    EXPECT_EQ(r.startFrame.values, AnimationKeyFrame::identityValues());
    EXPECT_EQ(r.endFrame.values[AnimationKeyFrame::P1], 12.5f);
    EXPECT_EQ(r.endFrame.values[AnimationKeyFrame::S + 2], 3e-2f);
    EXPECT_EQ(r.endFrame.values[AnimationKeyFrame::Extra + 5], -4.0f);
    EXPECT_EQ(r.endFrame.name, QStringLiteral("crane arm 2"));
}

TEST(AnimationText, TimesAreNeverNegativeAndInOrder)
{
    struct Case
    {
        qint64 start, end;
        double wantStart, wantEnd;
    };
    // Negative times become 0 and the smaller time becomes the start. For 20 and -5 that is 0 and
    // 20; for -3 and -9 both ends are 0, which still gives a record.
    for (const Case &c : {Case{30, 10, 10, 30}, Case{-5, 20, 0, 20}, Case{20, -5, 0, 20}, Case{-3, -9, 0, 0},
                          Case{4, 4, 4, 4}}) {
        Action a;
        a.start = c.start;
        a.end = c.end;
        const auto r = read(fileText({a}));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].startTime, c.wantStart) << c.start << " " << c.end;
        EXPECT_EQ(r[0].endTime, c.wantEnd) << c.start << " " << c.end;
    }
}

TEST(AnimationText, ParametersAndBusinessNames)
{
    Action a;
    QByteArray text = fileText({a});
    // Each list opens with its count: three parameters 4, -5 and 6, then three pairs of number and
    // name. Number 1 comes twice, to show which name stays.
    const QByteArray tail = gbk("参数:") + " 3 4 -5 6\n" + gbk("业务名称:") + " 3 1 吊臂 2 主$钩 1 副钩\n";
    const QByteArray plain = gbk("参数:") + " 0\n" + gbk("业务名称:") + " 0\n";
    // Both frames end in the same two empty lists. The end frame is written last, so the last
    // match changes it alone and the start frame must keep its empty parameters.
    const int at = text.lastIndexOf(plain);
    ASSERT_GT(at, 0);
    text.replace(at, plain.size(), tail);
    const auto r = read(text);
    ASSERT_EQ(r.size(), 1u);
    const AnimationKeyFrame &end = r[0].endFrame;
    EXPECT_EQ(end.parameters, (QList<int>{4, -5, 6}));
    EXPECT_EQ(end.businessNames.value(1), QStringLiteral("副钩")); // the later pair replaces the earlier
    EXPECT_EQ(end.businessNames.value(2), QStringLiteral("主 钩"));
    EXPECT_EQ(end.businessNumbers.value(QStringLiteral("主 钩")), 2);
    EXPECT_TRUE(r[0].startFrame.parameters.isEmpty());

    QByteArray negative = fileText({a});
    // A count below zero has to read as an empty list and must not cost the action its record.
    negative.replace(negative.lastIndexOf(plain), plain.size(),
                     gbk("参数:") + " -2\n" + gbk("业务名称:") + " 0\n");
    ASSERT_EQ(read(negative).size(), 1u);
    EXPECT_TRUE(read(negative)[0].endFrame.parameters.isEmpty());
}

TEST(AnimationText, TopLevelActionsComeOutByAscendingId)
{
    // Written as 2 then 1, so plain file order would fail the check.
    Action two, one;
    two.id = 2;
    one.id = 1;
    EXPECT_EQ(ids(read(fileText({two, one}))), (std::vector<quint32>{1, 2}));
}

TEST(AnimationText, GroupsGatherTheirChildren)
{
    Action group;
    group.id = 5;
    group.group = true;
    group.name = "group";
    group.start = 2;
    group.end = 8;
    // Element 0 is an ordinary entry; only -1 closes the list, so the group must keep it.
    group.elements = {0};
    Action c1, c2, lone, emptyGroup, orphan, subGroup, grandChild;
    c1.id = 6;
    c1.pid = 5;
    c2.id = 9;
    c2.pid = 5;
    lone.id = 3;
    emptyGroup.id = 4;
    emptyGroup.group = true;
    orphan.id = 20;
    // No action in this text has the id 77.
    orphan.pid = 77;
    subGroup.id = 8;
    subGroup.pid = 5;
    subGroup.group = true;
    grandChild.id = 10;
    grandChild.pid = 8;
    // Child 9 stands before its group 5 in the text, so a parent has to be found even when it
    // comes later. The children then keep file order, 9 6 8, while the top level is sorted by id.
    const auto r = read(fileText({c2, group, lone, emptyGroup, c1, orphan, subGroup, grandChild}));
    // 3 alone, 5 with its children in file order, 8 again as a group of
    // its own; the empty group and the orphan give nothing.
    ASSERT_EQ(ids(r), (std::vector<quint32>{3, 5, 8}));
    EXPECT_TRUE(r[0].children.empty());
    EXPECT_EQ(ids(r[1].children), (std::vector<quint32>{9, 6, 8}));
    EXPECT_EQ(r[1].name, QStringLiteral("group"));
    EXPECT_TRUE(r[1].isGroup);
    EXPECT_EQ(r[1].startTime, 2.0);
    EXPECT_EQ(r[1].relatedElements, (QList<qint64>{0}));
    EXPECT_EQ(ids(r[2].children), (std::vector<quint32>{10}));
}

TEST(AnimationText, MalformedBlockEndsTheReadingButKeepsEarlierBlocks)
{
    Action a, b, c;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    // The header and block 1 open every case, so an expected {1} means that block 1 survived and
    // nothing from the damage onwards was taken, not even an intact block 3.
    const QByteArray good = animtext::header() + actionText(a);
    struct Case
    {
        const char *label;
        QByteArray text;
        std::vector<quint32> expected;
    };
    QByteArray badKeyword = actionText(b);
    badKeyword.replace("PID:", "PARENT:");
    QByteArray badNumber = actionText(b);
    // The PID line holds 0, so the pattern hits the ID line alone.
    badNumber.replace("ID: 2", "ID: two");
    QByteArray floatTime = actionText(b);
    floatTime.replace(gbk("开始时间:") + " 0", gbk("开始时间:") + " 0.5");
    QByteArray nanValue = actionText(b);
    // Relies on the first identity value being written as 0; with another value the pattern would
    // not match and the block would stay valid.
    nanValue.replace(gbk("结束帧:") + " {\n0 ", gbk("结束帧:") + " {\nnan ");
    QByteArray unterminated = actionText(b);
    // Block 2 has no elements, so the cut falls right after the list's keyword and the closing -1
    // is gone.
    unterminated.truncate(unterminated.indexOf(" -1"));
    QByteArray wordInList = actionText(b);
    wordInList.replace(" -1", " x -1");
    // In the case cut short, 40 bytes end inside the group flag, after the f of false. The stray
    // token follows a finished block 2, so that block still counts.
    for (const Case &k : {Case{"wrong keyword", good + badKeyword + actionText(c), {1}},
                          Case{"word for a number", good + badNumber + actionText(c), {1}},
                          Case{"fraction for a time", good + floatTime, {1}},
                          Case{"nan in a key frame", good + nanValue, {1}},
                          Case{"element list running to the end", good + unterminated, {1}},
                          Case{"word in the element list", good + wordInList + actionText(c), {1}},
                          Case{"block cut short", good + actionText(b).left(40), {1}},
                          Case{"stray token after the blocks", good + actionText(b) + "garbage", {1, 2}},
                          Case{"all good", good + actionText(b) + actionText(c), {1, 2, 3}}})
        EXPECT_EQ(ids(read(k.text)), k.expected) << k.label;
}

TEST(AnimationText, FileBesideTheModelInTheProjectFolder)
{
    testsupport::TempDir dir;
    Global *g = Singleton<Global>::instance();
    // Global is shared by the whole process, so the old folder is put back at the end. The checks
    // are EXPECT and not ASSERT, so a failed one still lets the test reach that line.
    const QString saved = g->projectAppDir;
    g->projectAppDir = dir.path() + QStringLiteral("/");
    Action a;
    a.id = 4;
    // The model id names both the folder and the file. For 124 there is no file, which must give
    // an empty list.
    dir.write(QStringLiteral("max3d_file/123/123.3ds.Animation"), fileText({a}));
    EXPECT_EQ(AnimationEntManager::animationFilePath(123), dir.path() + QStringLiteral("/max3d_file/123/123.3ds.Animation"));
    EXPECT_EQ(ids(AnimationEntManager::readAnimationFile(123)), (std::vector<quint32>{4}));
    EXPECT_TRUE(AnimationEntManager::readAnimationFile(124).empty());
    g->projectAppDir = saved;
}

} // namespace
