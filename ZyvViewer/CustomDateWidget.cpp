/*
 * Runs a push button whose caption is a date held as text, where empty text means the placeholder.
 * A mouse press opens the calendar popup or clears the date, and a click in the calendar ends in
 * pickDate. However the popup closes, its hide event reaches eventFilter, which restores the
 * closed look and settles what the clear button does. Changes to the date end in updateText, which
 * derives caption and style sheet from the stored text and the popup's visibility.
 */
#include "CustomDateWidget.h"
#include "RotateButton.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The width at the button's right end that belongs to the clear button.
constexpr int kClearZone = 24;
} // namespace

CustomDateWidget::CustomDateWidget(QWidget *parent) : QPushButton(parent)
{
    ensureRecordPanelResources();
    setIcon(QIcon(QStringLiteral(":/Res/Pic/calendar.png")));
    setCursor(Qt::PointingHandCursor);
    m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popup->resize(kPopupWidth, kPopupHeight);
    m_popup->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CustomDateWidget::pickDate);

    m_clearButton = createClearButton(this, QStringLiteral("CustomDateWidgetClear"));
    connect(m_clearButton, &QToolButton::clicked, this, &CustomDateWidget::slotClearDate);
    updateText();
}

void CustomDateWidget::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    updateText();
}

void CustomDateWidget::setDate(const QString &isoDate)
{
    // Parsing and formatting again keeps m_date either empty or a real day in one fixed form:
    // "2024-02-30" is no valid date and so becomes empty.
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    m_date = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    if (!hasDate())
        showClearButton(false);
    updateText();
}

void CustomDateWidget::showPopup()
{
    const QDate d = QDate::fromString(m_date, Qt::ISODate);
    m_calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    m_popup->resize(kPopupWidth, kPopupHeight);
    m_popup->move(mapToGlobal(QPoint(0, -kPopupRise)));
    m_popup->show();
    if (hasDate())
        showClearButton(true);
    // Comes after show(), because the open look is chosen by the popup's visibility.
    applyStateStyle();
}

void CustomDateWidget::pickDate(const QDate &date)
{
    // Hiding first runs slotCalendarHide while m_date still holds the old date.
    m_popup->hide();
    if (!date.isValid())
        return;
    // Must be saved before setDate overwrites it. After picks of 2024-05-01 and then 2024-05-09 it
    // holds "2024-05-01", which lets an owner take the last pick back.
    m_lastDate = m_date;
    setDate(date.toString(QStringLiteral("yyyy-MM-dd")));
    showClearButton(false);
    emit sigSelected();
}

void CustomDateWidget::slotClearDate()
{
    m_date.clear();
    m_calendar->setSelectedDate(QDate::currentDate());
    showClearButton(false);
    updateText();
    emit sigSelected();
}

void CustomDateWidget::mousePressEvent(QMouseEvent *event)
{
    // The popup opens on the press, so the button's own click is not used.
    event->accept();
    if (event->button() != Qt::LeftButton || m_popup->isVisible())
        return;
    // The zone is wider than the 20 px at which the clear button starts, so near misses count too:
    // on a 140 px wide button, x from 116 clears.
    if (m_clearButton->isVisible() && event->pos().x() >= width() - kClearZone) {
        slotClearDate();
        return;
    }
    showPopup();
}

void CustomDateWidget::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    if (hasDate())
        showClearButton(true);
}

void CustomDateWidget::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // The pointer's real position decides, so a leave event that comes while it is still inside
    // keeps the button.
    if (m_clearButton->isVisible() && !rect().contains(mapFromGlobal(QCursor::pos())))
        showClearButton(false);
}

bool CustomDateWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide)
        slotCalendarHide();
    return QPushButton::eventFilter(watched, event);
}

void CustomDateWidget::slotCalendarHide()
{
    applyStateStyle();
    const QPoint pointer = QCursor::pos();
    if (!rect().contains(mapFromGlobal(pointer)))
        showClearButton(false);
    // The press that closed the popup was on the clear button.
    else if (hasDate() && m_clearButton->isVisible()
             && m_clearButton->rect().contains(m_clearButton->mapFromGlobal(pointer)))
        slotClearDate();
}

void CustomDateWidget::showClearButton(bool show)
{
    if (!m_clearButton)
        return;
    if (show) {
        // Placed anew at each showing, since the width may have changed since the last one.
        m_clearButton->move(width() - 20, 8);
        m_clearButton->raise();
    }
    m_clearButton->setVisible(show);
}

void CustomDateWidget::updateText()
{
    setText(m_date.isEmpty() ? m_placeholder : m_date);
    applyStateStyle();
}

void CustomDateWidget::applyStateStyle()
{
    const bool open = m_popup && m_popup->isVisible();
    const char *text = hasDate() ? "rgb(255, 255, 255)" : "rgb(187, 187, 187)";
    const char *border = open ? "rgb(30,145,255)" : "rgb(221,221,221)";
    const char *hover = open ? "rgb(30,145,255)" : "rgb(187,187,187)";
    const QString sheet = QStringLiteral("QPushButton{background:transparent;border-radius:4px;padding:2px 4px;"
                                         "color: %1;border:1px solid %2;}"
                                         "QPushButton:hover{border:1px solid %3;}")
                              .arg(QLatin1String(text), QLatin1String(border), QLatin1String(hover));
    // This runs on each change of text or popup state; an unchanged sheet is not set again, which
    // spares Qt restyling the widget.
    if (sheet == m_appliedStyle)
        return;
    m_appliedStyle = sheet;
    setStyleSheet(sheet);
}
