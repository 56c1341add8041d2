/*
 * Joins a disabled check box and a styled push button in one row without gaps or margins, and
 * opens an attached menu from the button. A click runs slotClicked, which moves the menu to the
 * spot menuPosition works out from the cursor and then blocks in exec until the menu closes. The
 * caller can exchange the menu between clicks, since it is looked up when the click arrives.
 */
#include "PopupMenuButton.h"

#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>

PopupMenuButton::PopupMenuButton(QWidget *parent) : PopupMenuButton(nullptr, parent)
{
}

PopupMenuButton::PopupMenuButton(QMenu *menu, QWidget *parent) : QWidget(parent), m_menu(menu)
{
    m_check = new QCheckBox(this);
    // Disabled, so the user cannot toggle the mark; it changes through setChecked.
    m_check->setEnabled(false);
    m_button = new QPushButton(this);
    m_button->setAutoFillBackground(true);
    // A click gives the button focus but the Tab key does not, so the focus border below marks the
    // button clicked last.
    m_button->setFocusPolicy(Qt::ClickFocus);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton{\t\ttext-align: left;\t\tpadding-left:30;\t\tborder: 2px solid #8f8f91; border-radius: 2px; "
        "width: 120; height:20;\t\tbackground-color: qlineargradient(x1 : 0, y1 : 0, x2 : 0, y2 : 1,\tstop : 0 "
        "#f6f7fa, stop: 1 #dadbde);}\t\tQPushButton:focus { border: 2px solid #3A5FCD; }\t\t"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_check);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &PopupMenuButton::slotClicked);
}

void PopupMenuButton::setMenu(QMenu *menu)
{
    // Held through a QPointer, which turns null when the menu is deleted elsewhere.
    m_menu = menu;
}

void PopupMenuButton::setText(const QString &text)
{
    m_button->setText(text);
}

QString PopupMenuButton::text() const
{
    return m_button->text();
}

void PopupMenuButton::setIcon(const QIcon &icon)
{
    m_button->setIcon(icon);
}

void PopupMenuButton::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool PopupMenuButton::isChecked() const
{
    return m_check->isChecked();
}

QPoint PopupMenuButton::menuPosition(const QPoint &globalCursor) const
{
    // With the button at (100, 50), 150 wide, and the cursor at (130, 60), local is (30, 10) and
    // the result (130 + 120, 60 - 10) = (250, 50).
    const QPoint local = m_button->mapFromGlobal(globalCursor);
    return globalCursor + QPoint(m_button->width() - local.x(), -local.y());
}

void PopupMenuButton::slotClicked()
{
    // Without a menu a click does nothing.
    if (!m_menu)
        return;
    m_menu->setBaseSize(200, 500);
    // The move has to come first, because exec without a position opens the menu at its current
    // pos().
    m_menu->move(menuPosition(QCursor::pos()));
    m_menu->exec();
}
