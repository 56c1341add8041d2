/*
 * Builds the search field and lays its button over the field itself; the stretch after the button
 * holds it at the left edge.
 */
#include "QueryEditWidget.h"

#include "ControlResources.h"
#include "PushButton.h"

#include <QHBoxLayout>

QueryEditWidget::QueryEditWidget(QWidget *parent)
    : QLineEdit(parent)
{
    initControlResources();
    m_searchButton = new PushButton(this);
    m_searchButton->setPixmapFile(QStringLiteral(":/ZyvViewer/Res/Pic/QueryInEdit.png"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_searchButton);
    layout->addStretch();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // The prompt is real text, not a placeholder, so text() returns it until it is replaced.
    setText(QStringLiteral("请输入搜索内容"));
}
