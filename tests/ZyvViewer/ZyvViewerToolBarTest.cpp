/*
 * Checks the fixed form of the viewer's tool bar. It builds the bar, finds its parts by object
 * name and compares order, titles, sample texts, colours and one size with the expected values,
 * then saves a picture. The object names are thus part of what the test holds fast.
 */
#include "ControlShot.h"
#include "ZyvViewerToolBar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gives a marker text for a label that is not found, so a renamed label shows up as a failed
// comparison and the remaining labels are still checked.
QString textOf(QWidget &w, const char *name)
{
    auto *l = w.findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

TEST(ZyvViewerToolBarTest, FixedFormWithTheSampleCounts)
{
    ZyvViewerToolBar bar;
    EXPECT_EQ(bar.objectName(), QStringLiteral("ZyvViewerToolBar"));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("ZyvViewerToolBar"));
    auto *view = bar.findChild<QToolButton *>(QStringLiteral("m_pacViewCtrl"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(), QStringLiteral("视图"));
    // An icon whose picture file cannot be read gives a null pixmap, which is how a missing
    // resource shows.
    EXPECT_FALSE(view->icon().pixmap(21, 19).isNull()) << "the picture loads";
    EXPECT_EQ(view->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    // The group boxes left to right after the view button.
    auto *row = bar.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    ASSERT_TRUE(row);
    const char *titles[] = {"质量管理", "安全管理", "图纸问题", "变更表单", "交底管理", "项目资料", "节点模型", "批注管理"};
    ASSERT_EQ(row->count(), 9);
    EXPECT_EQ(row->itemAt(0)->widget(), view);
    for (int i = 0; i < 8; ++i) {
        auto *box = qobject_cast<QGroupBox *>(row->itemAt(i + 1)->widget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title(), QString::fromUtf8(titles[i]));
        // The first box has no number and the second is groupBox_2, so the suffix is i + 1 from
        // the second box on.
        EXPECT_EQ(box->objectName(), i == 0 ? QStringLiteral("groupBox") : QStringLiteral("groupBox_%1").arg(i + 1));
    }

    const struct {
        const char *label, *text;
    } texts[] = {{"label_3", "50"},  {"label_8", "带核验"}, {"label_14", "合格"},   {"label_18", "处理中"},
                 {"label_20", "已实施"}, {"label_21", "0"},      {"label_26", "已执行"}, {"label_29", "41"},
                 {"label_31", "已交底"}, {"label_33", "20"},     {"label_34", "8"},      {"label_35", "16"}};
    for (const auto &t : texts)
        EXPECT_EQ(textOf(bar, t.label), QString::fromUtf8(t.text)) << t.label;
    // Counts coloured by column.
    EXPECT_TRUE(bar.findChild<QLabel *>("label_9")->styleSheet().contains("245, 166, 35"));
    EXPECT_TRUE(bar.findChild<QLabel *>("label_10")->styleSheet().contains("30, 145, 255"));
    EXPECT_TRUE(bar.findChild<QLabel *>("label_11")->styleSheet().contains("51, 205, 229"));
    EXPECT_EQ(bar.findChild<QGroupBox *>("groupBox_7")->size(), QSize(80, 100));

    bar.show();
    saveControlShot(&bar, QStringLiteral("zyvviewer_toolbar.png"));
}

} // namespace
