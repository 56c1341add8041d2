/*
 * Builds a tool bar with a view button and eight boxes of counts, all from two constant tables.
 * setupUi() creates the widgets and gives them the object names from the tables; retranslateUi()
 * finds them again by those names and sets their texts. So the constructor has to call them in
 * this order, and a name must be the same in both. The counts shown are the literals of the
 * tables.
 */
#include "ZyvViewerToolBar.h"

#include "AttachmentFiles.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Describes a box of three columns with a count above its state name. The box and layout names are
// read as Latin-1 and must stay ASCII, while the texts go through tr(), which reads UTF-8.
struct ThreeCounts
{
    const char *box, *title, *outer, *grid;
    int firstLabel; // label_N of the first count; the state names follow the counts
    const char *counts[3];
    const char *states[3];
};

// Each box uses six label numbers, so firstLabel rises by 6: the first has label_3 to label_5 for
// counts and label_6 to label_8 for states, and the next starts at 9. The last ends at label_32,
// just before label_33 of the single counts. A new row must not overlap these numbers.
const ThreeCounts kThree[] = {
    {"groupBox", "质量管理", "verticalLayout_4", "gridLayout", 3, {"50", "2", "1"}, {"待整改", "待复查", "带核验"}},
    {"groupBox_2", "安全管理", "verticalLayout_5", "gridLayout1", 9, {"6", "13", "9"}, {"待整改", "待复查", "合格"}},
    {"groupBox_3", "图纸问题", "verticalLayout_6", "gridLayout_2", 15, {"10", "6", "8"}, {"处理中", "已确认", "已实施"}},
    {"groupBox_4", "变更表单", "verticalLayout_7", "gridLayout_4", 21, {"0", "10", "8"}, {"待签字", "已签字", "已执行"}},
    {"groupBox_5", "交底管理", "verticalLayout_8", "gridLayout_5", 27, {"32", "10", "41"}, {"待交底", "已交底", "已执行"}},
};

// A box with a single count and no state name; its title says what is counted.
struct OneCount
{
    const char *box, *title, *layout, *label, *count;
};

const OneCount kOne[] = {
    {"groupBox_6", "项目资料", "verticalLayout", "label_33", "20"},
    {"groupBox_7", "节点模型", "verticalLayout_2", "label_34", "8"},
    {"groupBox_8", "批注管理", "verticalLayout_3", "label_35", "16"},
};

// One colour per column, by the same index as the counts; single counts take the first.
const char *const kColours[] = {"color: rgb(245, 166, 35);", "color: rgb(30, 145, 255);",
                                "color: rgb(51, 205, 229);"};

const char *const kStateGrey = "color: rgb(74, 74, 74);";

QLabel *centredLabel(QWidget *parent, const QString &name, const char *style, int points)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    // With 0 points the label keeps its inherited font, as the state names do; a positive size
    // also makes it bold.
    if (points > 0) {
        QFont f = label->font();
        f.setPointSize(points);
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}
} // namespace

ZyvViewerToolBar::ZyvViewerToolBar(QWidget *parent) : QWidget(parent)
{
    // The view button's picture is drawn with the page's icons.
    attachmentfiles::initResources();
    setupUi();
    retranslateUi();
}

void ZyvViewerToolBar::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ZyvViewerToolBar"));
    resize(1292, 118);
    setStyleSheet(QStringLiteral("background-color: rgb(240, 245, 250);"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumWidth(1400);
    auto *widget2 = new QWidget(this);
    widget2->setObjectName(QStringLiteral("widget_2"));
    // Only the first widget has a stretch factor, so it takes spare width up to its maximum of
    // 1400; the empty second one fills the rest.
    outer->addWidget(widget, 1);
    outer->addWidget(widget2);

    auto *row = new QHBoxLayout(widget);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->setContentsMargins(11, 11, 11, 11);
    m_pacViewCtrl = new QToolButton(widget);
    m_pacViewCtrl->setObjectName(QStringLiteral("m_pacViewCtrl"));
    m_pacViewCtrl->setMinimumSize(80, 100);
    // As the form has it: the maximum is narrower than the minimum.
    m_pacViewCtrl->setMaximumSize(50, 100);
    QFont viewFont(QStringLiteral("微软雅黑"), 10);
    viewFont.setBold(false);
    m_pacViewCtrl->setFont(viewFont);
    m_pacViewCtrl->setStyleSheet(QStringLiteral("font: 10pt \"微软雅黑\";\nbackground-color: rgb(240, 245, 250);"));
    m_pacViewCtrl->setIcon(QIcon(QStringLiteral(":/Res/Pic/Window.png")));
    m_pacViewCtrl->setIconSize(QSize(21, 19));
    m_pacViewCtrl->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pacViewCtrl->setAutoRaise(true);
    row->addWidget(m_pacViewCtrl);

    for (const ThreeCounts &g : kThree) {
        auto *box = new QGroupBox(widget);
        box->setObjectName(QString::fromLatin1(g.box));
        box->setMinimumSize(0, 100);
        box->setMaximumSize(200, 100);
        auto *v = new QVBoxLayout(box);
        v->setObjectName(QString::fromLatin1(g.outer));
        v->setSpacing(1);
        v->setContentsMargins(1, 1, 1, 1);
        // Made without a parent; addLayout() below hands it to the box's layout. The labels are
        // children of the box from the start.
        auto *grid = new QGridLayout;
        grid->setObjectName(QString::fromLatin1(g.grid));
        grid->setSpacing(6);
        for (int c = 0; c < 3; ++c) {
            // For the first box and c = 1 this puts label_4 in row 0 and, with the 3 added below,
            // label_7 under it.
            grid->addWidget(centredLabel(box, QStringLiteral("label_%1").arg(g.firstLabel + c), kColours[c], 17), 0, c);
            grid->addWidget(centredLabel(box, QStringLiteral("label_%1").arg(g.firstLabel + 3 + c), kStateGrey, 0), 1, c);
        }
        v->addLayout(grid);
        row->addWidget(box);
    }
    for (const OneCount &g : kOne) {
        auto *box = new QGroupBox(widget);
        box->setObjectName(QString::fromLatin1(g.box));
        box->setFixedSize(80, 100);
        auto *v = new QVBoxLayout(box);
        v->setObjectName(QString::fromLatin1(g.layout));
        v->setSpacing(0);
        v->setContentsMargins(0, 0, 0, 1);
        v->addWidget(centredLabel(box, QString::fromLatin1(g.label), kColours[0], 30));
        row->addWidget(box);
    }
    // Connects slots named on_<object>_<signal>, so it has to come after all children exist and
    // have their names.
    QMetaObject::connectSlotsByName(this);
}

// The class's own translation context, "ZyvViewerToolBar".
void ZyvViewerToolBar::retranslateUi()
{
    setWindowTitle(tr("ZyvViewerToolBar"));
    m_pacViewCtrl->setText(tr("视图"));
    for (const ThreeCounts &g : kThree) {
        // The result is used without a test, so each box and label named in the tables must have
        // been made by setupUi().
        auto *box = findChild<QGroupBox *>(QString::fromLatin1(g.box));
        box->setTitle(tr(g.title));
        for (int c = 0; c < 3; ++c) {
            // The search starts at the box, so only labels inside it can match. Without a
            // translation tr() gives the table's text back.
            box->findChild<QLabel *>(QStringLiteral("label_%1").arg(g.firstLabel + c))->setText(tr(g.counts[c]));
            box->findChild<QLabel *>(QStringLiteral("label_%1").arg(g.firstLabel + 3 + c))->setText(tr(g.states[c]));
        }
    }
    for (const OneCount &g : kOne) {
        auto *box = findChild<QGroupBox *>(QString::fromLatin1(g.box));
        box->setTitle(tr(g.title));
        box->findChild<QLabel *>(QString::fromLatin1(g.label))->setText(tr(g.count));
    }
}
