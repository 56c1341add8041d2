/*
 * Checks a node model's list tile from its parts up to the widget: the text for a file size, the
 * text and colour for a translate status, the display state chosen from item flags and mouse, and
 * the tile filled through setFileInfo. The tile's labels are fetched by object name with
 * findChild, so these tests depend on the names in the widget as much as on its methods. One tile
 * usually takes several values in turn, which also shows that nothing of the previous value
 * sticks.
 */
#include "NodeModelListDelegate.h"
#include "NodeModelListTemplate.h"

#include "TempDir.h"

#include <QImage>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

TEST(NodeModelTile, FileSizesInDecimalUnits)
{
    struct Case {
        int bytes;
        const char *text;
    };
    // A unit is left only above 1000, not at it: 1000 stays "1000B" while 1001 becomes 1.001,
    // shown as "1KB". Two decimals are kept and trailing zeros dropped, so 123456 gives 123.46KB
    // and 1500000000 gives 1.5GB. The last row is the largest 32-bit int.
    for (const Case &c : std::vector<Case>{{0, "0B"}, {999, "999B"}, {1000, "1000B"}, {1001, "1KB"}, {123456, "123.46KB"},
                                           {1536000, "1.54MB"}, {500000000, "500MB"}, {1000000000, "1000MB"},
                                           {1500000000, "1.5GB"}, {2147483647, "2.15GB"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromLatin1(c.text));
    }
}

TEST(NodeModelTile, StatusBadges)
{
    struct Case {
        int status;
        const char *text;
        bool green;
    };
    NodeModelListTemplate t;
    // Only status 1 is green. Numbers outside 0 to 3, negative ones included, share one text.
    for (const Case &c : std::vector<Case>{{0, "未转化", false}, {1, "转化成功", true}, {2, "转化失败", false},
                                           {3, "获取失败", false}, {7, "未知状态", false}, {-1, "未知状态", false}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(translateStatusText(c.status), QString::fromUtf8(c.text));
        // The same tile goes from 1 to 2, so the green style has to be replaced and not just added
        // to.
        t.setTranslateStatus(c.status);
        auto *badge = t.findChild<QLabel *>(QStringLiteral("m_translateStatus"));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(badge->styleSheet().contains(QLatin1String("107, 192, 7")), c.green);
    }
}

TEST(NodeModelTile, DisplayStatesFollowFlagsBeforeTheMouse)
{
    QStandardItemModel model;
    auto *enabled = new QStandardItem(QStringLiteral("a"));
    auto *disabled = new QStandardItem(QStringLiteral("b"));
    disabled->setFlags(disabled->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    auto *unselectable = new QStandardItem(QStringLiteral("c"));
    unselectable->setFlags(unselectable->flags() & ~Qt::ItemIsSelectable);
    model.appendRow(enabled);
    model.appendRow(disabled);
    model.appendRow(unselectable);
    struct Case {
        int row;
        QStyle::State state;
        int expected;
    };
    // Selection beats hovering. A missing selectable flag alone gives 3, even when the option
    // claims the row is selected.
    for (const Case &c : std::vector<Case>{{0, QStyle::State_None, 0}, {0, QStyle::State_MouseOver, 1},
                                           {0, QStyle::State_Selected | QStyle::State_MouseOver, 2},
                                           {1, QStyle::State_MouseOver, 3}, {2, QStyle::State_Selected, 3}}) {
        QStyleOptionViewItem o;
        o.state = c.state;
        EXPECT_EQ(NodeModelListDelegate::displayState(o, model.index(c.row, 0)), c.expected) << c.row;
    }
}

TEST(NodeModelTile, MissingThumbnailFallsBackAndBadgeFollowsTheFlag)
{
    testsupport::TempDir dir;
    // 20 pixels a side, unlike the 96 of the default picture, so the size tells which one is
    // shown.
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString thumb = dir.file(QStringLiteral("96.png"));
    ASSERT_TRUE(red.save(thumb));
    NodeModelListTemplate t;
    // isVisible() is true only when the parents are shown too; on a hidden tile the animation
    // badge could not pass.
    t.show();
    auto *pic = t.findChild<QLabel *>(QStringLiteral("m_thumbnail"));
    auto *anim = t.findChild<QLabel *>(QStringLiteral("m_hasAnimation"));
    ASSERT_TRUE(pic && anim);
    t.setFileInfo(QStringLiteral("a.obj"), 1001, 1, true, thumb);
    EXPECT_EQ(pic->pixmap()->size(), QSize(20, 20));
    EXPECT_TRUE(anim->isVisible());
    t.setFileInfo(QStringLiteral("a.obj"), 1001, 1, false, dir.file(QStringLiteral("gone.png")));
    EXPECT_EQ(pic->pixmap()->size(), QSize(96, 96)); // the default picture
    EXPECT_FALSE(anim->isVisible());
    EXPECT_EQ(t.findChild<QLabel *>(QStringLiteral("m_fileSize"))->text(), QStringLiteral("1KB"));
    t.setDisplayState(3);
    EXPECT_TRUE(t.styleSheet().contains(QLatin1String("background-color: lightGray")));
}

TEST(NodeModelTile, LongNamesEndInAnEllipsisWithinTheTile)
{
    NodeModelListTemplate t;
    auto *name = t.findChild<QLabel *>(QStringLiteral("m_fileName"));
    ASSERT_TRUE(name);
    for (const char *file : {"CesiumMilkTruck.gltf", "一座很长名字的办公楼结构模型第二版.ifc", "a.obj"}) {
        SCOPED_TRACE(file);
        const QString full = QString::fromUtf8(file);
        t.setFileInfo(full, 1001, 1, false, QString());
        const QString shown = name->text();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
        EXPECT_LE(name->geometry().right(), t.width());
        // Whether a name is cut depends on the fonts of the machine, so the ellipsis is asked for
        // only when the text changed. The first two characters must survive the cut.
        if (shown != full) {
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            EXPECT_TRUE(shown.startsWith(full.left(2))) << shown.toStdString();
        }
    }
    t.setFileInfo(QStringLiteral("a.obj"), 1001, 1, false, QString());
    EXPECT_EQ(name->text(), QStringLiteral("a.obj"));
}
