/*
 * Puts a row of four tool buttons above a NodeElementView and lets the buttons work through
 * actions that the view supplies. There are no click handlers here: triggering, icon, text and
 * enabled state come from those actions. The constructor builds the widgets first and binds the
 * buttons afterwards.
 */
#include "ElementList.h"

#include "NodeElementView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

ElementList::ElementList(QWidget *parent) : QMainWindow(parent)
{
    // Has to run before the bindings: the array below copies the button pointers, and they and
    // treeView are null until the form is built.
    buildForm();
    // Embedded in the workspace's dock, not a window of its own.
    setWindowFlags(Qt::Widget);
    const std::pair<QToolButton *, int> bindings[] = {
        {m_btnNewGroup, NodeElementView::ActionNewGroup},
        {m_btnDelGroup, NodeElementView::ActionDelGroup},
        {m_btnBatchRename, NodeElementView::ActionBatchRename},
        {m_btnSortByName, NodeElementView::ActionSortByName},
    };
    for (const auto &binding : bindings) {
        QAction *action = treeView->elementAction(binding.second);
        // setDefaultAction() copies the action's icon, text, tool tip and enabled state to the
        // button, so the button's own tool tip has to be set after it. A later change of the
        // action copies them again and replaces that tool tip.
        binding.first->setDefaultAction(action);
        binding.first->setToolTip(action->text());
    }
}

ElementList::~ElementList() = default;

void ElementList::buildForm()
{
    setObjectName(QStringLiteral("ElementList"));
    resize(324, 330);
    setMinimumSize(0, 0);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    setFont(font);
    setStyleSheet(QString());
    setWindowTitle(tr("构件列表"));

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widget = new QWidget(centralWidget);
    widget->setObjectName(QStringLiteral("widget"));
    // Set on the button row's widget and not on the window, so the rules reach the buttons below
    // it but not the tree view.
    widget->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;}"
        "QToolButton:hover{background-color:rgba(85, 170, 255, 60);border:1px solid rgba(85, 170, 255, 150);}"
        "QToolButton:pressed{background-color:rgba(85, 170, 255, 90);border:1px solid rgba(85, 170, 255, 150);}"));
    auto *horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(2, 0, 1, 0);
    auto *horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(2);
    QMargins margins = horizontalLayout_2->contentsMargins();
    margins.setLeft(0);
    margins.setRight(0);
    horizontalLayout_2->setContentsMargins(margins);
    // Makes an icon-only button as a child of widget, which must exist by then. The name becomes
    // the object name, so style sheets and findChild() can address it.
    auto button = [this](const char *name) {
        auto *b = new QToolButton(widget);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    m_btnNewGroup = button("m_btnNewGroup");
    m_btnDelGroup = button("m_btnDelGroup");
    m_btnBatchRename = button("m_btnBatchRename");
    m_btnSortByName = button("m_btnSortByName");
    horizontalLayout_2->addWidget(m_btnNewGroup);
    horizontalLayout_2->addWidget(m_btnDelGroup);
    horizontalLayout->addLayout(horizontalLayout_2);
    horizontalLayout->addWidget(m_btnBatchRename);
    horizontalLayout->addWidget(m_btnSortByName);
    // Takes up the spare width, so the buttons stay together on the left; 259 is only its
    // preferred width.
    horizontalLayout->addItem(new QSpacerItem(259, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(widget);

    treeView = new NodeElementView(centralWidget);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setEnabled(true);
    // Rows can be dragged within this view only, and a drop moves them instead of copying.
    treeView->setDragDropMode(QAbstractItemView::InternalMove);
    treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With sorting on, the view would order rows by its header; switched off, a dragged row keeps
    // the place where it was dropped.
    treeView->setSortingEnabled(false);
    treeView->header()->setVisible(false);
    treeView->header()->setCascadingSectionResizes(false);
    verticalLayout->addWidget(treeView);
    setCentralWidget(centralWidget);
}
