/*
 * Builds a small dialog near the mouse pointer with one date edit and two buttons. The buttons
 * just end the dialog as accepted or rejected; the caller runs exec(), checks the result and then
 * reads date() while the dialog object still exists.
 */
#include "TimeLineDialog.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TimeLineDialog::TimeLineDialog(QWidget *parent, const QDate &date)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      m_date(date)
{
    setWindowTitle(QStringLiteral("定位时间"));
    resize(250, 150);
    QPoint at = QCursor::pos() + QPoint(20, 20);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() gives null when the pointer lies on no screen; the primary screen stands in, and
    // a width of 1920 if there is none either.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 1920;
    if (at.x() + 250 >= available)
        at.setX(available - 260);
    move(at);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 10, 20);
    auto *editRow = new QHBoxLayout;
    m_edit = new QDateEdit(date, this);
    m_edit->setFixedSize(200, 26);
    m_edit->setCalendarPopup(true);
    editRow->addWidget(m_edit);
    editRow->addStretch();
    layout->addLayout(editRow);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TimeLineDialog::date() const
{
    // Reads the edit itself, so it follows changes made after construction.
    return m_edit->date();
}
