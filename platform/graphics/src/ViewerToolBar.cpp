#include "ViewerToolBar.h"

#include "ViewerBase.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QToolButton>
#include <vgx/CCamera.h>

const QVector<ViewerToolAction> &viewerToolActions()
{
    static const QVector<ViewerToolAction> actions{
        {QT_TRANSLATE_NOOP("ViewerBase", "全景"), [](ViewerBase *v) { v->zoomAllToScene(); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "前视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_FRONT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "后视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_BACK); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "左视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_LEFT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "右视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_RIGHT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "俯视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_TOP); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "西南等轴测"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_SW_ISO); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "平移"), [](ViewerBase *v) { v->executeCommand(QStringLiteral("Mirel_Pan")); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "旋转"),
         [](ViewerBase *v) { v->executeCommand(QStringLiteral("Mirel_Rotate")); }},
    };
    return actions;
}

ViewerToolBar::ViewerToolBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewerToolBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ViewerToolBar{background-color: rgba(0, 0, 0, 190);border:1px;"
                                 "border-radius:4px;}"
                                 "QToolButton{background-color: rgba(0, 0, 0, 190);border:1px;"
                                 "color: rgb(255, 255, 255);padding:2px 4px;}"
                                 "QToolButton:hover{color: rgb(30, 145, 255);}"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    for (const ViewerToolAction &a : viewerToolActions()) {
        auto *b = new QToolButton(this);
        b->setText(QCoreApplication::translate("ViewerBase", a.text));
        b->setCursor(Qt::PointingHandCursor);
        const auto run = a.run;
        connect(b, &QToolButton::clicked, this, [this, run] {
            if (m_viewer)
                run(m_viewer);
        });
        m_layout->addWidget(b);
        m_buttons << b;
    }
}

void ViewerToolBar::setActiveViewer(ViewerBase *viewer)
{
    m_viewer = viewer;
}

void ViewerToolBar::setDirection(Qt::Orientation direction)
{
    m_direction = direction;
    m_layout->setDirection(direction == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}
