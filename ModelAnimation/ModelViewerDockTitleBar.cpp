/*
 * Offers the viewport ratios in a combo box and passes on the chosen index, which has its meaning
 * from the item order here.
 */
#include "ModelViewerDockTitleBar.h"

#include <QComboBox>
#include <QHBoxLayout>

ModelViewerDockTitleBar::ModelViewerDockTitleBar(QWidget *parent) : XDockTitleBar(parent)
{
    setTitle(QStringLiteral("视口比例："));
    m_ratio = new QComboBox(this);
    m_ratio->setMaximumHeight(18);
    m_ratio->addItems({QStringLiteral("固定(16:9)"), QStringLiteral("固定(16:10)"), QStringLiteral("固定(4:3)"),
                       QStringLiteral("自 动")});
    QHBoxLayout *layout = horizontalLayout();
    // The position is clamped because the layout may hold fewer than three items.
    layout->insertWidget(std::min(3, layout->count()), m_ratio);
    connect(m_ratio, qOverload<int>(&QComboBox::currentIndexChanged), this, &ModelViewerDockTitleBar::sigRatioChanged);
    setButtonsVisible(false);
}

void ModelViewerDockTitleBar::mousePressEvent(QMouseEvent *) {}

void ModelViewerDockTitleBar::mouseDoubleClickEvent(QMouseEvent *) {}
