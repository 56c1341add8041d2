/*
 * Builds the overlay's widget tree in one pass and keeps pointers to the parts other code has to
 * reach. Small helpers create a widget, name it, style it, place it in a layout and hand it back;
 * setupUi calls them from the top bar through the left side and the middle column to the right
 * side. Screen position and stack index follow from the order of those calls. Counters start at
 * "0" and nothing here fills them. The only connections made are four that show or hide widgets,
 * and they come last, once both ends exist and the initial states are set.
 */
#include "ZyvViewerOverlayForm.h"

#include "BlueprintProblemWgt.h"
#include "BuildFloorTreeWidget.h"
#include "CommentsDescription.h"
#include "CommentsManagerWgt.h"
#include "CustomStyleComboBox.h"
#include "RotateButton.h"
#include "DisclosureManagerWgt.h"
#include "ElementQuantityWgt.h"
#include "ElementTypeTreeWidget.h"
#include "FormManagerWgt.h"
#include "LightPoint.h"
#include "NodeModelManagerWgt.h"
#include "ProductScheduleWgt.h"
#include "ProjectFileManagerWgt.h"
#include "QualitySafetyManagerWgt.h"
#include "SchemeManagerWgt.h"
#include "ViewerBase.h"
#include "ViewerToolBar.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Looks the text up under the context "ZyvViewerOverLay", with a capital L, which is not the
// spelling of the overlay class. Translation files must use this exact context. With no matching
// entry the Chinese source text itself is shown, so each text is both the key and the fallback.
QString tr(const char *text)
{
    return QCoreApplication::translate("ZyvViewerOverLay", text);
}

// The values travel as plain int through make() and caption(), where -1 means no font. F1 is 0, so
// "has a font" has to be tested as >= 0, not as non-zero.
enum FontKind { F1, F2, F3, F4, F5, F6 };

// Cases that break share the 10 point size set after the switch; F6 sets nothing but that size and
// keeps the application's default family. The weights 75 and 50 are QFont's Bold and Normal on its
// 0 to 99 scale.
QFont formFont(FontKind kind)
{
    QFont f;
    switch (kind) {
    case F1: f.setFamily(QStringLiteral("微软雅黑")); break;
    case F2: f.setFamily(QStringLiteral("微软雅黑")); f.setWeight(75); f.setBold(true); break;
    case F3: f.setFamily(QStringLiteral("Microsoft YaHei UI")); f.setWeight(75); f.setBold(true); break;
    // Returns at once, because the shared setPointSize(10) below would otherwise shrink the 29
    // point counter digits.
    case F4: f.setFamily(QStringLiteral("DS-Digital")); f.setPointSize(29); f.setBold(false); f.setWeight(50); return f;
    case F5: f.setFamily(QStringLiteral("微软雅黑")); f.setWeight(75); f.setBold(true); f.setKerning(true); break;
    case F6: break;
    }
    f.setPointSize(10);
    return f;
}

// Sheets without a selector, like this one, apply to the widget they are set on and also to its
// descendants, until a descendant's own sheet overrides them. Sheets with a selector reach only
// what matches it. Keep that in mind before putting one of these on a container.
const char *const S1 = "background-color: rgba(0, 0, 0, 100);\nborder-radius:4px;\npadding:2px 4px;\ncolor: rgb(255, 255, 255);\n";
const char *const S2 = "background-color: rgba(0, 0, 0, 100);\nborder-radius:4px;\ncolor: rgb(255, 255, 255);";
// Read as a fraction, 0.00395 of 255 is about 1, so this fill is practically invisible yet not
// fully transparent. In a translucent window the difference can matter: Windows, for one, lets
// clicks fall through pixels whose alpha is zero.
const char *const S3 = "background-color: rgba(0, 0, 0, 0.00395);";
const char *const S4 = "QSTackedWidget{\n\tbackground-color: rgba(0,0,0,0);\n}";
// Matches by object name, so it works only while setupUi names that widget "page_5". S14 depends
// on "page_6" in the same way.
const char *const S5 = "QWidget#page_5{\n\tbackground-color: rgba(0,0,0,0);\n}";
const char *const S6 = "background-color: rgba(0, 0, 0, 56);";
const char *const S7 = "background-color: rgba(0, 0, 0, 0);\ncolor: rgb(255, 255, 255);";
const char *const S8 = "background-color: rgba(0, 0, 0, 0);\ncolor: rgb(30, 145, 255);";
// S9, S10 and S11 are amber, blue and teal on a transparent ground. counterRow gives them to its
// first, second and third column.
const char *const S9 = "color: rgb(245, 166, 35);\nbackground-color: rgba(0, 0, 0, 0);";
const char *const S10 = "color: rgb(30, 145, 255);\nbackground-color: rgba(0, 0, 0, 0);";
const char *const S11 = "color: rgb(52, 201, 224);\nbackground-color: rgba(0, 0, 0, 0);";
const char *const S12 = "color: rgb(255, 255, 255);\nbackground-color: rgba(0, 0, 0, 0);";
// The radius of 50px is half of the 100 by 100 size that roundCounter fixes, which turns the
// border into a circle. Change both together.
const char *const S13 = "color:orange;\nborder-width:8;\nborder-radius:50px;\nborder-color:rgb(245, 166, 35);\n"
                        "border-style:solid;;\nbackground-color: rgba(0, 0, 0, 0);";
const char *const S14 = "QWidget#page_6{\n\tbackground-color: rgba(0,0,0,0);\n}";
// The leading dot limits the rule to plain QWidget objects and leaves out subclasses. The bar gets
// the dark fill, while a label or button inside it does not get a second layer of it. S20 uses the
// same selector for the same effect.
const char *const S15 = ".QWidget{\nbackground-color: rgba(0, 0, 0, 120);\n}";
const char *const S16 = "color: rgb(255, 255, 255);";
// Checked and unchecked look alike on purpose of the rule: both states spell out the same colours,
// so a fold button does not change its look when its tree is folded away.
const char *const S17 = "QToolButton\n{\n\tbackground-color: rgba(0, 0, 0, 120);\n\tcolor: white;\n}\n\n"
                        "QToolButton:checked\n{\n\tbackground-color: rgba(0, 0, 0, 120);\n\tcolor: white;\n}\n";
// Closed and open branches are each listed with and without following siblings, so that the last
// branch of a level gets its picture too. The pictures come from the resources that setupUi makes
// available first.
const char *const S18 =
    "QTreeWidget{\n\tcolor: rgb(255, 255, 255);\n}\n\n"
    "  QTreeView::branch:has-children:!has-siblings:closed,\n"
    "  QTreeView::branch:closed:has-children:has-siblings {\n          border-image: none;\n"
    "          image: url(:/ZyvViewer/Res/Pic/ZyvViewer/branch-closed.png);\n  }\n\n"
    "  QTreeView::branch:open:has-children:!has-siblings,\n"
    "  QTreeView::branch:open:has-children:has-siblings  {\n          border-image: none;\n"
    "          image: url(:/ZyvViewer/Res/Pic/ZyvViewer/branch-open.png);\n  }";
const char *const S19 = "background-color: rgba(0, 0, 0, 120);\ncolor: white;";
const char *const S20 =
    ".QWidget\n{\n\tbackground-color: rgba(0, 0, 0, 56);\n}\n\nQRadioButton\n{\n\tcolor: white;\n}\n\n"
    "QRadioButton::checked\n{\n\tcolor: rgb(187, 187, 187);\n}\n\n"
    "QRadioButton::indicator\n{\n\tpadding-top:1px;\n\twidth: 18px;\n\theight: 18px;\n}\n\n"
    "QRadioButton::indicator::unchecked\n{\n\timage: url(:/ZyvViewer/Res/Pic/ZyvViewer/uncheck_radio_24x24.png);\n}\n\n"
    "QRadioButton::indicator::checked\n{\n\timage: url(:/ZyvViewer/Res/Pic/ZyvViewer/checked_radio_24x24.png);\n}";
const char *const S21 = "QPushButton{ \nbackground-color: rgba(0, 0, 0, 56);\npadding-left:15px;\ncolor: white;\n"
                        "border-width:1px;\nborder-color:rgba(0, 0, 0, 0);\nborder-style:solid;  \ntext-align:left;\n}\n"
                        "QPushButton:hover{ \nborder-width:1px;\nborder-color:rgba(0, 0, 0, 0);\nborder-style:solid;  \n} ";
// Set on the detail area's stack, this also cascades into the record panels inside it, so a panel
// that needs an opaque ground has to set its own.
const char *const S22 = "background-color: rgba(0, 0, 0, 0);";

// Creates a W under the given parent, which then owns it; with a null parent the caller must place
// it in a container that takes it over. Name and style go through QLatin1String and so must stay
// Latin-1; Chinese text belongs in tr(). A null style leaves whatever cascades from the parent,
// and a negative font leaves the inherited one. W needs a constructor that takes just the parent.
template <class W>
W *make(QWidget *parent, const char *name, const char *style = nullptr, int font = -1)
{
    W *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    if (style)
        w->setStyleSheet(QLatin1String(style));
    if (font >= 0)
        w->setFont(formFont(FontKind(font)));
    return w;
}

// Grows sideways only; vSpacer grows downwards only. Each call makes a new item, since the layout
// it is added to takes ownership, and one item must not be shared between two layouts.
QSpacerItem *hSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }
QSpacerItem *vSpacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }

// Appends to the row at once, so the order of calls is the order from left to right.
QToolButton *topButton(QWidget *parent, QHBoxLayout *row, const char *name, const char *text)
{
    QToolButton *b = make<QToolButton>(parent, name, S2, F2);
    b->setFixedSize(70, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(tr(text));
    row->addWidget(b);
    return b;
}

// The text may be plain or HTML, as a QLabel detects which it is by itself. The whole string, tags
// included, is the translation key. A minHeight of 0 sets no minimum, which the captions sharing a
// row with an entry button use.
QLabel *caption(QWidget *parent, const char *name, const char *text, int font = F2, int minHeight = 24)
{
    QLabel *l = make<QLabel>(parent, name, S7, font);
    if (minHeight)
        l->setMinimumHeight(minHeight);
    l->setText(tr(text));
    return l;
}

// A three-counter row: counters over their state captions.
void counterRow(QWidget *parent, QVBoxLayout *into, const char *gridName, QToolButton **counters,
                const char *const names[3], const char *const labelNames[3], const char *const labels[3])
{
    auto *grid = new QGridLayout;
    grid->setObjectName(QLatin1String(gridName));
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(11);
    // Column 0 holds just this fixed 10 px indent, which is why counter c and its caption go to
    // column c + 1: the first counter sits in column 1, the third in column 3.
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    const char *const styles[3] = {S9, S10, S11};
    for (int c = 0; c < 3; ++c) {
        // Counter, style and caption all use the same index c, so the caller's three arrays must
        // be in the same order. A mismatch would show a count under another state's caption.
        QToolButton *b = make<QToolButton>(parent, names[c], styles[c], F4);
        b->setMaximumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        b->setText(QStringLiteral("0"));
        grid->addWidget(b, 0, c + 1);
        // The caller's array must have room for three pointers; each slot is written, so it need
        // not be initialised.
        counters[c] = b;
        QLabel *l = make<QLabel>(parent, labelNames[c], S12, F2);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        l->setText(tr(labels[c]));
        grid->addWidget(l, 1, c + 1);
    }
    into->addLayout(grid);
}

// Equal expanding spacers on both sides keep the fixed 100 by 100 button centred whatever the
// column's width.
QToolButton *roundCounter(QWidget *parent, QVBoxLayout *into, const char *rowName, const char *name)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(rowName));
    row->addItem(hSpacer());
    QToolButton *b = make<QToolButton>(parent, name, S13, F4);
    b->setFixedSize(100, 100);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(QStringLiteral("0"));
    row->addWidget(b);
    row->addItem(hSpacer());
    into->addLayout(row);
    return b;
}

// The label arrives already built, as a child of the same parent, so that each caller can choose
// its font and height. This function adds only the clickable button beside it.
QToolButton *entryRow(QWidget *parent, QVBoxLayout *into, const char *rowName, QLabel *label, const char *name,
                      const char *text)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(rowName));
    row->addWidget(label);
    QToolButton *b = make<QToolButton>(parent, name, S8, F2);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(tr(text));
    row->addWidget(b);
    into->addLayout(row);
    return b;
}

// The gaps of a side column: the form's 22 px where there is room, down to
// 6 px so that a short window still shows every counter whole.
void shrinkableGaps(QVBoxLayout *column)
{
    // Layout spacing cannot shrink but a spacer can, so the gap is split in two: 6 px of spacing
    // plus a spacer that prefers 22 - 6 = 16 px and may be squeezed to 0. With room the gap is 6 +
    // 16 = 22, without room it is 6. Spacers count as empty items, so they bring no extra spacing
    // of their own.
    constexpr int kGap = 22;
    constexpr int kMinGap = 6;
    // Replaces the spacing the caller set on the column before. Rows inside the column that set no
    // spacing themselves take over this value as well.
    column->setSpacing(kMinGap);
    // Runs from the end so that an insertion does not shift the positions still to be visited, and
    // stops before 0 so that no gap lands above the first row. Items A, B, C get a gap before C at
    // 2, then before B at 1, giving A, gap, B, gap, C. A column with one item or none is left as
    // it is.
    for (int i = column->count() - 1; i > 0; --i)
        column->insertSpacerItem(i, new QSpacerItem(0, kGap - kMinGap, QSizePolicy::Minimum, QSizePolicy::Preferred));
}

// Returns the scroll area and hands out its inner widget through contents; the caller installs its
// layout on that inner widget, not on the area.
QScrollArea *sideScroll(QWidget *parent, const char *name, QWidget **contents, const char *contentsName)
{
    QScrollArea *area = make<QScrollArea>(parent, name, S6);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Anything wider than the column is cut off rather than scrolled, so rows have to fit the
    // width the caller fixes.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the inner widget fill the viewport and follow its layout's needs. This matters here
    // because the caller adds the layout only after this function has returned.
    area->setWidgetResizable(true);
    *contents = new QWidget;
    (*contents)->setObjectName(QLatin1String(contentsName));
    (*contents)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The area now owns the inner widget; the caller must not delete it.
    area->setWidget(*contents);
    return area;
}

// P is built without a parent and becomes the stack's child through addWidget. The stack index is
// the order of the calls, and the first panel added becomes the current one.
template <class P>
P *panel(QStackedWidget *stack, const char *name)
{
    P *p = new P(nullptr);
    p->setObjectName(QLatin1String(name));
    stack->addWidget(p);
    return p;
}

} // namespace

// Meant to run once per overlay: it installs a top-level layout, and a widget takes only one. The
// overlay ends up owning the widgets, so the pointers stored in the form are valid only as long as
// the overlay lives.
void ZyvViewerOverlayForm::setupUi(QWidget *overlay)
{
    // The pictures the icons and style sheets below name.
    ensureRecordPanelResources();
    // A name given by the caller is kept; the default is set only when there is none.
    if (overlay->objectName().isEmpty())
        overlay->setObjectName(QStringLiteral("ZyvViewerOverLay"));
    overlay->resize(1037, 775);
    overlay->setWindowTitle(tr("ZyvViewerOverLay"));
    verticalLayout_2 = new QVBoxLayout(overlay);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(25);

    // Top bar.
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_btnShowFilterWidget = make<QPushButton>(overlay, "m_btnShowFilterWidget", S1, F1);
    m_btnShowFilterWidget->setFixedSize(50, 50);
    m_btnShowFilterWidget->setCursor(Qt::PointingHandCursor);
    m_btnShowFilterWidget->setIcon(QIcon(QStringLiteral(":/ZyvViewer/Res/Pic/ZyvViewer/filter-widget_24x24.png")));
    m_btnShowFilterWidget->setIconSize(QSize(24, 24));
    top->addWidget(m_btnShowFilterWidget);
    // This spacer and the one after the button group share the free width, which centres the group
    // in the space to the right of the filter button, not in the whole window.
    top->addItem(hSpacer());
    widget = make<QWidget>(overlay, "widget");
    widget->setMinimumHeight(50);
    widget->setCursor(Qt::PointingHandCursor);
    auto *buttons = new QHBoxLayout(widget);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(19);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The numbers in the names do not follow the screen order. Connect each button by its caption:
    // quality, safety, nodes, documents, changes, disclosure, schemes, comments.
    toolButton_2 = topButton(widget, buttons, "toolButton_2", "质量");
    toolButton_3 = topButton(widget, buttons, "toolButton_3", "安全");
    toolButton_6 = topButton(widget, buttons, "toolButton_6", "节点");
    toolButton_5 = topButton(widget, buttons, "toolButton_5", "资料");
    toolButton_7 = topButton(widget, buttons, "toolButton_7", "变更");
    toolButton_9 = topButton(widget, buttons, "toolButton_9", "交底");
    toolButton_4 = topButton(widget, buttons, "toolButton_4", "方案");
    toolButton_10 = topButton(widget, buttons, "toolButton_10", "批注");
    top->addWidget(widget);
    top->addItem(hSpacer());
    verticalLayout_2->addLayout(top);

    // Main row.
    horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));

    // Left side.
    m_leftWidget = make<QWidget>(overlay, "m_leftWidget", S3);
    // Exactly the 250 px scroll area plus the 30 px light, with no spacing between them. At this
    // width the trailing spacer shrinks to nothing; it takes up width only when the region leaves
    // some. Changing one of the three numbers means changing the others.
    m_leftWidget->setMaximumWidth(280);
    m_leftWidget->setFocusPolicy(Qt::NoFocus);
    auto *leftRow = new QHBoxLayout(m_leftWidget);
    leftRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    leftRow->setSpacing(0);
    leftRow->setContentsMargins(0, 0, 0, 0);
    m_leftRegion = make<QStackedWidget>(m_leftWidget, "m_leftRegion", S4);
    m_leftRegion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    leftRow->addWidget(m_leftRegion);
    m_leftLight = make<LightPoint>(m_leftWidget, "m_leftLight");
    m_leftLight->setFixedSize(30, 50);
    m_leftLight->setCursor(Qt::PointingHandCursor);
    m_leftLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/collapse.png")));
    leftRow->addWidget(m_leftLight);
    leftRow->addItem(hSpacer());

    // Has no parent yet; adding it to m_leftRegion further down gives it one.
    page_5 = make<QWidget>(nullptr, "page_5", S5);
    auto *grid11 = new QGridLayout(page_5);
    grid11->setObjectName(QStringLiteral("gridLayout_11"));
    grid11->setSpacing(0);
    grid11->setContentsMargins(0, 0, 0, 0);
    QWidget *leftContents = nullptr;
    QScrollArea *leftScroll = sideScroll(page_5, "m_leftRegion_24", &leftContents, "scrollAreaWidgetContents_7");
    // Minimum and maximum together fix the width. A stack takes the largest minimum of its pages,
    // so the filter page gets at least these 250 px too and the side does not jump when the pages
    // are switched.
    leftScroll->setMinimumWidth(250);
    leftScroll->setMaximumWidth(250);
    leftScroll->setMinimumHeight(30);
    grid11->addWidget(leftScroll, 0, 0);
    auto *left = new QVBoxLayout(leftContents);
    left->setObjectName(QStringLiteral("verticalLayout_14"));
    left->setSpacing(22);
    // A margin of -1 means the style's default, so only the left edge is forced to 0.
    left->setContentsMargins(0, -1, -1, -1);
    m_btnProductSchedule = entryRow(leftContents, left, "horizontalLayout_23",
                                    caption(leftContents, "label_42", "<html><head/><body><p>▍ 进度计划</p></body></html>", F3, 0),
                                    "m_btnProductSchedule", "查看计划");
    {
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout_24"));
        row->addWidget(caption(leftContents, "label_43", "<html><head/><body><p>▍ 质量管理</p></body></html>"));
        left->addLayout(row);
    }
    // Filled by counterRow in column order. Names, captions and the three assignments after the
    // call must keep the same order.
    QToolButton *quality[3];
    static const char *const qualityNames[3] = {"m_qualityWaitChange", "m_qualityWaitReview", "m_qualityWaitVerify"};
    static const char *const qualityLabelNames[3] = {"label_44", "label_45", "label_46"};
    static const char *const qualityLabels[3] = {"待整改", "待复查", "待核验"};
    counterRow(leftContents, left, "gridLayout_12", quality, qualityNames, qualityLabelNames, qualityLabels);
    m_qualityWaitChange = quality[0];
    m_qualityWaitReview = quality[1];
    m_qualityWaitVerify = quality[2];
    left->addWidget(caption(leftContents, "label_47", "<html><head/><body><p>▍ 安全管理</p></body></html>"));
    QToolButton *safety[3];
    static const char *const safetyNames[3] = {"m_safetyWaitChange", "m_safetyWaitReview", "m_safetyWaitVerify"};
    static const char *const safetyLabelNames[3] = {"label_48", "label_49", "label_50"};
    // The third caption here means passed, where the quality row has awaiting verification,
    // although both counters end in WaitVerify. Do not fill the two from the same state without
    // checking.
    static const char *const safetyLabels[3] = {"待整改", "待复查", "合格"};
    counterRow(leftContents, left, "gridLayout_13", safety, safetyNames, safetyLabelNames, safetyLabels);
    m_safetyWaitChange = safety[0];
    m_safetyWaitReview = safety[1];
    m_safetyWaitVerify = safety[2];
    left->addWidget(caption(leftContents, "label_10", "▍ 节点模型"));
    m_btnNodeModel = roundCounter(leftContents, left, "horizontalLayout_10", "m_btnNodeModel");
    {
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout_25"));
        row->addWidget(caption(leftContents, "label_55", "<html><head/><body><p>▍ 项目资料</p></body></html>", F3, 0));
        left->addLayout(row);
    }
    m_projectFile = roundCounter(leftContents, left, "horizontalLayout_26", "m_projectFile");
    // Has to run after the last row is in, since it only spaces what the column holds at that
    // moment, and before the filler is added, which needs no gap above it.
    shrinkableGaps(left);
    // Takes up the spare height, so the rows stay together at the top.
    left->addItem(vSpacer());
    // Becomes index 0 of the stack; the filter page added later becomes index 1.
    m_leftRegion->addWidget(page_5);

    // Filter page.
    page_6 = make<QWidget>(nullptr, "page_6", S14);
    auto *filterLayout = new QVBoxLayout(page_6);
    filterLayout->setObjectName(QStringLiteral("verticalLayout_15"));
    filterLayout->setSpacing(0);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    QScrollArea *filterScroll = make<QScrollArea>(page_6, "scrollArea_3", S6);
    filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterScroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    filterScroll->setWidgetResizable(true);
    auto *filterContents = new QWidget;
    filterContents->setObjectName(QStringLiteral("scrollAreaWidgetContents_8"));
    auto *v16 = new QVBoxLayout(filterContents);
    v16->setObjectName(QStringLiteral("verticalLayout_16"));
    v16->setSpacing(0);
    v16->setContentsMargins(0, 0, 0, 0);
    QWidget *widget_15 = make<QWidget>(filterContents, "widget_15");
    widget_15->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *v17 = new QVBoxLayout(widget_15);
    v17->setObjectName(QStringLiteral("verticalLayout_17"));
    v17->setSpacing(1);
    v17->setContentsMargins(0, 0, 0, 0);
    QWidget *widget_16 = make<QWidget>(widget_15, "widget_16", S15);
    widget_16->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widget_16->setMinimumHeight(30);
    auto *h27 = new QHBoxLayout(widget_16);
    h27->setObjectName(QStringLiteral("horizontalLayout_27"));
    h27->setSpacing(0);
    h27->setContentsMargins(9, 2, 9, 2);
    QLabel *label_56 = make<QLabel>(widget_16, "label_56", S16, F3);
    label_56->setText(tr("筛选树"));
    h27->addWidget(label_56);
    toolButton_18 = make<QToolButton>(widget_16, "toolButton_18");
    toolButton_18->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolButton_18->setMinimumSize(30, 30);
    // A tool button shows only its icon by default, so this text is not drawn while the icon is
    // there.
    toolButton_18->setText(QStringLiteral("X"));
    toolButton_18->setIcon(QIcon(QStringLiteral(":/Res/Pic/Close.png")));
    h27->addWidget(toolButton_18);
    v17->addWidget(widget_16);
    // Adds the button to the column at once, so each tree must be added right after its button to
    // appear under it. The button starts checked to agree with a tree that starts visible; the
    // connections are made later and would not correct a different start.
    const auto foldButton = [&](const char *name, const char *style, const char *text) {
        QToolButton *b = make<QToolButton>(widget_15, name, style, F3);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(25);
        b->setCheckable(true);
        b->setChecked(true);
        b->setText(tr(text));
        v17->addWidget(b);
        return b;
    };
    toolButton_19 = foldButton("toolButton_19", S17, "楼层");
    m_buildFloorTree = make<BuildFloorTreeWidget>(widget_15, "m_buildFloorTree", S18, F6);
    m_buildFloorTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_buildFloorTree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_buildFloorTree->headerItem()->setText(0, QStringLiteral("1"));
    v17->addWidget(m_buildFloorTree);
    toolButton_20 = foldButton("toolButton_20", S19, "专业");
    m_elementTypeTree = make<ElementTypeTreeWidget>(widget_15, "m_elementTypeTree", S18);
    m_elementTypeTree->headerItem()->setText(0, QStringLiteral("1"));
    v17->addWidget(m_elementTypeTree);
    // Keeps the headings at the top when one or both trees are folded away.
    v17->addItem(vSpacer());
    v16->addWidget(widget_15);
    filterScroll->setWidget(filterContents);
    filterLayout->addWidget(filterScroll);
    m_leftRegion->addWidget(page_6);

    horizontalLayout_5->addWidget(m_leftWidget);
    // Zero wide at first and kept as a member so that its width can be changed. After changeSize
    // the row must be invalidated, or the new width does not show.
    leftGap = new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_5->addItem(leftGap);

    // Middle column.
    widget_3 = make<QWidget>(overlay, "widget_3");
    auto *h4 = new QHBoxLayout(widget_3);
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->setSpacing(0);
    h4->setContentsMargins(0, 0, 0, 0);
    // From top to bottom: the display settings, an expanding gap, the detail area and the tool
    // bar.
    auto *middle = new QVBoxLayout;
    middle->setObjectName(QStringLiteral("verticalLayout"));
    middle->setSpacing(10);
    auto *h17 = new QHBoxLayout;
    h17->setObjectName(QStringLiteral("horizontalLayout_17"));
    elementDisplaySetting = make<QWidget>(widget_3, "elementDisplaySetting");
    auto *v7 = new QVBoxLayout(elementDisplaySetting);
    v7->setObjectName(QStringLiteral("verticalLayout_7"));
    v7->setSpacing(6);
    v7->setContentsMargins(0, 0, -1, -1);
    auto *h18 = new QHBoxLayout;
    h18->setObjectName(QStringLiteral("horizontalLayout_18"));
    // Parent of both radio buttons. Qt makes radio buttons with the same parent exclude each
    // other, so moving one to another parent would let both be checked.
    QWidget *widget_2 = make<QWidget>(elementDisplaySetting, "widget_2", S20);
    widget_2->setMinimumHeight(30);
    auto *h19 = new QHBoxLayout(widget_2);
    h19->setObjectName(QStringLiteral("horizontalLayout_19"));
    h19->setSpacing(12);
    h19->setContentsMargins(-1, 3, -1, 3);
    m_btnDisplaySchedule = make<QRadioButton>(widget_2, "m_btnDisplaySchedule", nullptr, F3);
    m_btnDisplaySchedule->setText(tr("显示进度"));
    // Checked before any connection exists, so no signal reaches the two boxes below; they simply
    // start visible, which is what this state calls for.
    m_btnDisplaySchedule->setChecked(true);
    h19->addWidget(m_btnDisplaySchedule);
    m_btnDisplayAll = make<QRadioButton>(widget_2, "m_btnDisplayAll", nullptr, F3);
    m_btnDisplayAll->setText(tr("显示全部"));
    h19->addWidget(m_btnDisplayAll);
    h19->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    h18->addWidget(widget_2);
    v7->addLayout(h18);
    auto *h20 = new QHBoxLayout;
    h20->setObjectName(QStringLiteral("horizontalLayout_20"));
    h20->setSpacing(9);
    m_cbxNoStart = make<CustomStyleComboBox>(elementDisplaySetting, "m_cbxNoStart", S21, F3);
    m_cbxNoStart->setMinimumSize(120, 30);
    m_cbxNoStart->setLayoutDirection(Qt::LeftToRight);
    m_cbxNoStart->setText(tr("未开始半透明"));
    h20->addWidget(m_cbxNoStart);
    m_cbxNoRelate = make<CustomStyleComboBox>(elementDisplaySetting, "m_cbxNoRelate", S21, F3);
    m_cbxNoRelate->setMinimumSize(120, 30);
    m_cbxNoRelate->setText(tr("未关联半透明"));
    h20->addWidget(m_cbxNoRelate);
    v7->addLayout(h20);
    h17->addWidget(elementDisplaySetting);
    h17->addItem(hSpacer());
    // Index 1 is the spacer: it gets all the extra width and the settings stay at their preferred
    // width on the left.
    h17->setStretch(1, 1);
    middle->addLayout(h17);
    // Pushes the detail area and the tool bar to the bottom and leaves the space between them and
    // the settings empty.
    middle->addItem(vSpacer());

    m_bottomRegion = make<QScrollArea>(widget_3, "m_bottomRegion", S6);
    // Height is fixed at 270, while width may run from 250 to 1300. The title row takes 41 of it,
    // which leaves 229 for the panel, less a horizontal scroll bar if one appears.
    m_bottomRegion->setMinimumSize(250, 270);
    m_bottomRegion->setMaximumSize(1300, 270);
    m_bottomRegion->setFrameShape(QFrame::NoFrame);
    m_bottomRegion->setWidgetResizable(true);
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("scrollAreaWidgetContents_3"));
    auto *v4 = new QVBoxLayout(detail);
    v4->setObjectName(QStringLiteral("verticalLayout_4"));
    v4->setSpacing(0);
    v4->setContentsMargins(0, 0, 0, 0);
    QWidget *widget_4 = make<QWidget>(detail, "widget_4", S22);
    widget_4->setFixedHeight(41);
    auto *h12 = new QHBoxLayout(widget_4);
    h12->setObjectName(QStringLiteral("horizontalLayout_12"));
    m_titleText = make<QLabel>(widget_4, "m_titleText", S7, F5);
    // Agrees with m_elementQuantity, the first panel in the stack and so the one shown at first.
    // Whoever switches the panel has to change this title as well; nothing here ties the two.
    m_titleText->setText(tr("工程量"));
    h12->addWidget(m_titleText);
    h12->addItem(new QSpacerItem(316, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnClose = make<QToolButton>(widget_4, "m_btnClose", S22);
    m_btnClose->setFixedSize(16, 16);
    m_btnClose->setCursor(Qt::PointingHandCursor);
    m_btnClose->setIcon(QIcon(QStringLiteral(":/Res/Pic/Close.png")));
    h12->addWidget(m_btnClose);
    v4->addWidget(widget_4);
    m_stackedWidget = make<QStackedWidget>(detail, "m_stackedWidget", S22);
    m_elementQuantity = panel<ElementQuantityWgt>(m_stackedWidget, "m_elementQuantity");
    m_commentsManager = panel<CommentsManagerWgt>(m_stackedWidget, "m_commentsManager");
    m_nodeModelManager = panel<NodeModelManagerWgt>(m_stackedWidget, "m_nodeModelManager");
    m_disclosureManager = panel<DisclosureManagerWgt>(m_stackedWidget, "m_disclosureManager");
    m_formManager = panel<FormManagerWgt>(m_stackedWidget, "m_formManager");
    m_qualityManager = panel<QualityManagerWgt>(m_stackedWidget, "m_qualityManager");
    m_safetyManager = panel<SafetyManagerWgt>(m_stackedWidget, "m_safetyManager");
    m_blueprintProblem = panel<BlueprintProblemWgt>(m_stackedWidget, "m_blueprintProblem");
    m_projectFileManager = panel<ProjectFileManagerWgt>(m_stackedWidget, "m_projectFileManager");
    m_productSchedule = panel<ProductScheduleWgt>(m_stackedWidget, "m_productSchedule");
    m_schemeManager = panel<SchemeManagerWgt>(m_stackedWidget, "m_schemeManager");
    v4->addWidget(m_stackedWidget);
    // Done once the title row and the panels are in place; the area takes over detail and
    // everything in it.
    m_bottomRegion->setWidget(detail);
    middle->addWidget(m_bottomRegion);

    auto *h3 = new QHBoxLayout;
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    // Spacers that ask for no width, so the bar keeps one line while it fits.
    h3->addItem(new QSpacerItem(0, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_viewerToolbar = make<ViewerToolBar>(widget_3, "m_viewerToolbar");
    // As wide as its buttons' texts, in two lines where the middle is narrow.
    m_viewerToolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    h3->addWidget(m_viewerToolbar);
    h3->addItem(new QSpacerItem(0, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    middle->addLayout(h3);
    h4->addLayout(middle);
    horizontalLayout_5->addWidget(widget_3);
    // The counterpart of leftGap, with the same need to invalidate the row after a change of
    // width.
    rightGap = new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_5->addItem(rightGap);

    // Right side.
    m_rightWidget = make<QWidget>(overlay, "m_rightWidget", S3);
    // Again 30 px of light plus 250 px of region. The order is mirrored: the spacer comes first,
    // so the light and the region stay at the right edge.
    m_rightWidget->setMaximumWidth(280);
    auto *rightRow = new QHBoxLayout(m_rightWidget);
    rightRow->setObjectName(QStringLiteral("horizontalLayout_8"));
    rightRow->setSpacing(0);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addItem(hSpacer());
    m_rightLight = make<LightPoint>(m_rightWidget, "m_rightLight");
    m_rightLight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_rightLight->setMinimumHeight(50);
    m_rightLight->setMaximumSize(30, 50);
    m_rightLight->setCursor(Qt::PointingHandCursor);
    m_rightLight->setText(QStringLiteral(">"));
    m_rightLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/expand.png")));
    rightRow->addWidget(m_rightLight);
    QWidget *rightContents = nullptr;
    m_rightRegion = sideScroll(m_rightWidget, "m_rightRegion", &rightContents, "scrollAreaWidgetContents_2");
    // The scroll area itself is the region on this side; there is no stack, since the right side
    // has a single page.
    m_rightRegion->setFixedWidth(250);
    m_rightRegion->setMinimumHeight(30);
    rightRow->addWidget(m_rightRegion);
    auto *right = new QVBoxLayout(rightContents);
    right->setObjectName(QStringLiteral("verticalLayout_3"));
    right->setSpacing(22);
    right->setContentsMargins(0, -1, -1, -1);
    toolButton = entryRow(rightContents, right, "horizontalLayout_6", caption(rightContents, "label", "▍ 构件工程量", F3, 0),
                          "toolButton", "查看工程量");
    {
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout_9"));
        row->addWidget(caption(rightContents, "label_2", "▍ 变更表单"));
        right->addLayout(row);
    }
    QToolButton *forms[3];
    // Object names repeat the members' spelling, m_fromExecuted included; a lookup by name must
    // use it as written.
    static const char *const formNames[3] = {"m_formWaitSign", "m_formSigned", "m_fromExecuted"};
    static const char *const formLabelNames[3] = {"label_3", "label_4", "label_5"};
    static const char *const formLabels[3] = {"待签字", "已签字", "已执行"};
    counterRow(rightContents, right, "gridLayout", forms, formNames, formLabelNames, formLabels);
    m_formWaitSign = forms[0];
    m_formSigned = forms[1];
    m_fromExecuted = forms[2];
    right->addWidget(caption(rightContents, "label_6", "▍ 交底管理"));
    QToolButton *disclosures[3];
    static const char *const disclosureNames[3] = {"m_discloureWait", "m_discloureComplete", "m_discloureExcuted"};
    static const char *const disclosureLabelNames[3] = {"label_7", "label_8", "label_9"};
    static const char *const disclosureLabels[3] = {"待交底", "交底完成", "执行完成"};
    counterRow(rightContents, right, "gridLayout_2", disclosures, disclosureNames, disclosureLabelNames, disclosureLabels);
    m_discloureWait = disclosures[0];
    m_discloureComplete = disclosures[1];
    m_discloureExcuted = disclosures[2];
    right->addWidget(caption(rightContents, "label_51", "<html><head/><body><p>▍ 方案管理</p></body></html>"));
    QToolButton *schemes[3];
    static const char *const schemeNames[3] = {"m_schemeUnstarted", "m_schemeProcessing", "m_schemeEnded"};
    static const char *const schemeLabelNames[3] = {"label_52", "label_53", "label_54"};
    static const char *const schemeLabels[3] = {"编制中", "审批中", "审批通过"};
    counterRow(rightContents, right, "gridLayout_14", schemes, schemeNames, schemeLabelNames, schemeLabels);
    m_schemeUnstarted = schemes[0];
    m_schemeProcessing = schemes[1];
    m_schemeEnded = schemes[2];
    right->addWidget(caption(rightContents, "label_11", "▍ 批注管理"));
    m_btnComments = roundCounter(rightContents, right, "horizontalLayout_11", "m_btnComments");
    shrinkableGaps(right);
    right->addItem(vSpacer());
    // The last item of the row. The row then joins verticalLayout_2 below the top bar.
    horizontalLayout_5->addWidget(m_rightWidget);
    verticalLayout_2->addLayout(horizontalLayout_5);

    // Each call puts the second widget right after the first, so the pairs must run as one chain,
    // each starting where the last one ended. Both widgets must be in the same window, which holds
    // for m_btnNodeModel only since its page joined the stack; hence the place near the end. Focus
    // runs through the right side's counters, then node models and comments, the left light, the
    // detail area, the right region, the filter button and the right light.
    QWidget::setTabOrder(toolButton, m_formWaitSign);
    QWidget::setTabOrder(m_formWaitSign, m_formSigned);
    QWidget::setTabOrder(m_formSigned, m_fromExecuted);
    QWidget::setTabOrder(m_fromExecuted, m_discloureWait);
    QWidget::setTabOrder(m_discloureWait, m_discloureComplete);
    QWidget::setTabOrder(m_discloureComplete, m_discloureExcuted);
    QWidget::setTabOrder(m_discloureExcuted, m_btnNodeModel);
    QWidget::setTabOrder(m_btnNodeModel, m_btnComments);
    QWidget::setTabOrder(m_btnComments, m_leftLight);
    QWidget::setTabOrder(m_leftLight, m_bottomRegion);
    QWidget::setTabOrder(m_bottomRegion, m_rightRegion);
    QWidget::setTabOrder(m_rightRegion, m_btnShowFilterWidget);
    QWidget::setTabOrder(m_btnShowFilterWidget, m_rightLight);

    // The form's own connections; those to the overlay's slots are the overlay's.
    QObject::connect(m_btnDisplaySchedule, &QRadioButton::toggled, m_cbxNoStart, &QWidget::setVisible);
    QObject::connect(m_btnDisplaySchedule, &QRadioButton::toggled, m_cbxNoRelate, &QWidget::setVisible);
    // Checked means unfolded, so the button's state can be passed to setVisible as it is.
    QObject::connect(toolButton_19, &QToolButton::toggled, m_buildFloorTree, &QWidget::setVisible);
    QObject::connect(toolButton_20, &QToolButton::toggled, m_elementTypeTree, &QWidget::setVisible);

    // Index 0 is page_5 with the counters, so the overlay opens on them and not on the filter
    // page.
    m_leftRegion->setCurrentIndex(0);
}
