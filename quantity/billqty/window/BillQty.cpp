/*
 * Builds a main window in code and then rearranges it. Form::setupUi creates the actions, a styled
 * strip of buttons, a grid and an empty tool bar, and ends with retranslateUi, which needs them
 * all to exist. The constructor then moves the strip's widgets one by one into the tool bar and
 * hides the emptied strip. Form keeps plain pointers; the widgets belong to their Qt parents.
 */
#include "BillQty.h"
#include "WindowHelpers.h"

#include <ContextMenuTableView.h>
#include <InstantPopupButton.h>
#include <ToolBar.h>

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set on m_toolWidget, so it reaches that widget and its descendants. The rules are joined into
// one UTF-8 text with non-ASCII file names in it, which is why setupUi reads it with fromUtf8 and
// not as Latin-1.
const char *const kToolStyle =
    "QWidget#m_toolWidget,QToolButton{background-color: rgb(241, 245, 248);}\n"
    "QToolButton{border:none;}\n"
    "QToolButton:hover{background-color: rgba(85, 170, 255, 60);border:1px solid rgba(85, 170, 255, 150);}\n"
    "QToolButton:pressed{background-color: rgba(85, 170, 255, 90);border:1px solid rgba(85, 170, 255, 150);}\n"
    "QToolButton::menu-indicator{image: url(:/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png);"
    "subcontrol-position: center right;}\n"
    "QComboBox{border:none;background:transparent;}\n"
    "QComboBox::drop-down{subcontrol-origin: padding;subcontrol-position: top right;width: 15px;border:none;}\n"
    "QComboBox::down-arrow{image: url(:/SchedulePlan/Res/Pic/SchedulePlan/下 拉.png);width: 8px;padding-top: 4px;}";

// The path is UTF-8, since the file names hold Chinese characters. Only the Normal/Off image is
// given; Qt derives the other modes and states from it.
QIcon normalIcon(const char *path)
{
    QIcon icon;
    icon.addFile(QString::fromUtf8(path), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

QToolButton *statisticsButton(QWidget *parent, const char *name)
{
    // The form's font is a Windows one; here a CJK face of the system
    // stands in for it.
    static const bool substituted = [] {
        // Substitutions apply to the whole application, so the static's initializer registers them
        // once, at the first button.
        QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                                   {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
        return true;
    }();
    Q_UNUSED(substituted);
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont font(QStringLiteral("微软雅黑"), 10);
    font.setBold(false);
    // 50 is QFont::Normal on Qt 5's weight scale, the weight setBold(false) has already chosen.
    font.setWeight(50);
    b->setFont(font);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setIcon(normalIcon(":/SchedulePlan/Res/Pic/SchedulePlan/任务统计.png"));
    b->setIconSize(QSize(24, 24));
    b->setPopupMode(QToolButton::DelayedPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

void BillQty::Form::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("BillQty"));
    window->resize(512, 348);
    m_pacFilter = new QAction(window);
    m_pacFilter->setObjectName(QStringLiteral("m_pacFilter"));
    m_pacFilter->setCheckable(true);
    m_pacNoFilter = new QAction(window);
    m_pacNoFilter->setObjectName(QStringLiteral("m_pacNoFilter"));
    m_pacNoFilter->setCheckable(true);
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_toolWidget = new QWidget(centralwidget);
    m_toolWidget->setObjectName(QStringLiteral("m_toolWidget"));
    m_toolWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_toolWidget->setMinimumSize(0, 40);
    // Equal minimum and maximum heights pin the strip at 40 pixels; the width limit is just under
    // Qt's own maximum of 16777215, so in practice the width is free.
    m_toolWidget->setMaximumSize(16777213, 40);
    m_toolWidget->setStyleSheet(QString::fromUtf8(kToolStyle));
    horizontalLayout = new QHBoxLayout(m_toolWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    int left, top, right, bottom;
    // Only the right margin of the style survives: if it gives 9 on all four sides, the layout
    // ends up with 6, 0, 9, 0 (left, top, right, bottom).
    horizontalLayout->getContentsMargins(&left, &top, &right, &bottom);
    horizontalLayout->setContentsMargins(6, 0, right, 0);

    m_btnFoldLevel = new InstantPopupButton(m_toolWidget);
    m_btnFoldLevel->setObjectName(QStringLiteral("m_btnFoldLevel"));
    m_btnFoldLevel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_btnFoldLevel->setMinimumSize(0, 0);
    m_btnFoldLevel->setContextMenuPolicy(Qt::NoContextMenu);
    m_btnFoldLevel->setStyleSheet(QString());
    m_btnFoldLevel->setIcon(normalIcon(":/SchedulePlan/Res/Pic/SchedulePlan/展开至.png"));
    m_btnFoldLevel->setIconSize(QSize(24, 24));
    m_btnFoldLevel->setPopupMode(QToolButton::InstantPopup);
    m_btnFoldLevel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    horizontalLayout->addWidget(m_btnFoldLevel);

    m_btnCurveType = new InstantPopupButton(m_toolWidget);
    m_btnCurveType->setObjectName(QStringLiteral("m_btnCurveType"));
    m_btnCurveType->setMinimumSize(0, 0);
    m_btnCurveType->setMaximumSize(16777215, 16777215);
    m_btnCurveType->setIcon(normalIcon(":/Sim4DToolBar/Res/Pic/Sim4DToolBar/视图.png"));
    m_btnCurveType->setIconSize(QSize(24, 24));
    m_btnCurveType->setPopupMode(QToolButton::InstantPopup);
    m_btnCurveType->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    horizontalLayout->addWidget(m_btnCurveType);

    line_2 = new QFrame(m_toolWidget);
    line_2->setObjectName(QStringLiteral("line_2"));
    line_2->setMaximumSize(2, 30);
    line_2->setStyleSheet(QStringLiteral("\tcolor: rgb(206,221,237);\n\tbackground-color: rgb(206,221,237);"));
    line_2->setFrameShadow(QFrame::Plain);
    line_2->setFrameShape(QFrame::VLine);
    horizontalLayout->addWidget(line_2);

    m_btnStatistics = statisticsButton(m_toolWidget, "m_btnStatistics");
    horizontalLayout->addWidget(m_btnStatistics);
    m_btnStatistics_2 = statisticsButton(m_toolWidget, "m_btnStatistics_2");
    horizontalLayout->addWidget(m_btnStatistics_2);
    verticalLayout->addWidget(m_toolWidget);

    tableView = new ContextMenuTableView(centralwidget);
    tableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(tableView);
    window->setCentralWidget(centralwidget);

    m_toolBar = new ToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    window->addToolBar(Qt::TopToolBarArea, m_toolBar);

    retranslateUi(window);
    // The form's by-name connections (slotFilter, slotNoFilter,
    // slotStatistics) have no slots on this window; only matching names
    // would connect here.
    QMetaObject::connectSlotsByName(window);
}

void BillQty::Form::retranslateUi(QMainWindow *window)
{
    // Form is no QObject and has no tr() of its own, so the context is named here; a text without
    // a translation comes back as it is.
    auto tr = [](const char *text) { return QCoreApplication::translate("BillQty", text); };
    window->setWindowTitle(tr("MainWindow"));
    m_pacFilter->setText(tr("自定义过滤"));
    m_pacNoFilter->setText(tr("不过滤"));
    m_btnFoldLevel->setText(tr("计划时间"));
    m_btnCurveType->setText(tr("按清单汇总"));
    m_btnStatistics->setText(tr("导出工程量"));
    m_btnStatistics_2->setText(tr("当前清单资源量"));
    m_toolBar->setWindowTitle(tr("toolBar"));
}

BillQty::BillQty(QWidget *parent) : QMainWindow(parent), m_form(new Form)
{
    // Comes before setupUi, whose icons are looked up under resource paths.
    initBillQtyResources();
    m_form->setupUi(this);
    // This only ends the layout's hold on the strip; it stays a child of centralwidget, which is
    // why it has to be hidden below.
    m_form->verticalLayout->removeWidget(m_form->m_toolWidget);
    // takeAt(0) moves the remaining items down, so the widgets reach the tool bar in their old
    // order: fold level, curve type, the line, then the two statistics buttons.
    while (m_form->horizontalLayout->count() > 0) {
        QLayoutItem *item = m_form->horizontalLayout->takeAt(0);
        if (QWidget *w = item->widget())
            m_form->m_toolBar->addWidget(w);
        // takeAt hands the item to the caller. Deleting it leaves the widget alone, which now
        // belongs to the tool bar.
        delete item;
    }
    m_form->m_toolWidget->hide();
}

BillQty::~BillQty()
{
    // Frees just the struct of pointers; the widgets go later, in the base class destructor.
    delete m_form;
}

void BillQty::slotTimeLineScope(const QDate &, const QDate &) {}
