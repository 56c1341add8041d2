/*
 * Puts two picture buttons inside a line edit and turns them and the Return key into signals. A
 * click on search or Return goes through slotQuery to signalQuery; a click on clear empties the
 * field through slotClear before signalClear goes out.
 */
#include "QueryLineEdit.h"

#include "ControlResources.h"
#include "PushButton.h"

#include <QHBoxLayout>

QueryLineEdit::QueryLineEdit()
    : QLineEdit(nullptr)
{
    initControlResources();
    // Keeps typed text from running under the buttons at the right end.
    setTextMargins(0, 0, 38, 0);
    m_searchButton = new PushButton(this);
    m_searchButton->setPixmapFile(QStringLiteral(":/ZyvViewer/Res/Pic/QueryInEdit.png"));
    m_clearButton = new PushButton(this);
    m_clearButton->setPixmapFile(QStringLiteral(":/ZyvViewer/Res/Pic/ClearInEdit.png"));
    for (PushButton *button : {m_searchButton, m_clearButton}) {
        button->setToolTip(QStringLiteral("搜索"));
        button->setCursor(Qt::PointingHandCursor);
    }
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_searchButton);
    layout->addWidget(m_clearButton);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral(
        "QLineEdit {border: 1px solid gray; border-radius: 3px; padding:0px; background: white;  "
        "selection-background-color: darkgray;font-size:13px}"));
    connect(m_searchButton, &QPushButton::clicked, this, &QueryLineEdit::slotQuery);
    connect(this, &QLineEdit::returnPressed, this, &QueryLineEdit::slotQuery);
    connect(m_clearButton, &QPushButton::clicked, this, &QueryLineEdit::slotClear);
}

void QueryLineEdit::slotQuery()
{
    // Called while the focus is outside the field and its buttons, this emits nothing.
    if (hasFocus() || m_searchButton->hasFocus() || m_clearButton->hasFocus())
        emit signalQuery();
}

void QueryLineEdit::slotClear()
{
    // Empty or blank text is left as it is and sends no signal.
    if (text().trimmed().isEmpty())
        return;
    setText(QString());
    emit signalClear();
}
