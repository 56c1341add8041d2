/*
 * Supplies the hint and the button for placing an animation over the viewport. placeButtonRow()
 * has to run before initPlacing(), which uses both widgets; a press then hides the dialog and
 * emits sigSetPos().
 */
#include "PlacedAnimationDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QHBoxLayout *PlacedAnimationDlg::placeButtonRow(const QString &buttonText, int buttonWidth)
{
    m_tips = new QLabel(QStringLiteral("提示：请在当前视口左键选择位置"));
    m_tips->setObjectName(QStringLiteral("m_tips"));
    m_tips->setStyleSheet(QStringLiteral("color: rgb(0, 85, 0);"));
    m_btnSetPos = new QPushButton(buttonText);
    m_btnSetPos->setObjectName(QStringLiteral("m_btnSetPos"));
    // The default width of 0 leaves the button to its layout.
    if (buttonWidth > 0)
        m_btnSetPos->setFixedWidth(buttonWidth);
    return buttonRow({m_tips, m_btnSetPos});
}

void PlacedAnimationDlg::initPlacing()
{
    m_tips->hide();
    connect(m_btnSetPos, &QPushButton::pressed, this, &PlacedAnimationDlg::slotSetPos);
}

void PlacedAnimationDlg::slotSetPos()
{
    hide();
    emit sigSetPos();
}
