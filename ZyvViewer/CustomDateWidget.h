#pragma once
// A date button with a calendar popup; shows its placeholder when empty.
#include <QDate>
#include <QPushButton>

class QCalendarWidget;
class QFrame;

class CustomDateWidget : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomDateWidget(QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }
    // The shown date as "yyyy-MM-dd"; empty while the placeholder shows.
    QString dateText() const { return m_date; }
    // The date shown before the user's last pick ("" for the placeholder).
    QString lastDate() const { return m_lastDate; }
    // Shows a date ("" or a bad text: the placeholder); emits nothing.
    void setDate(const QString &isoDate);

    QFrame *popup() const { return m_popup; }
    QCalendarWidget *calendar() const { return m_calendar; }

public slots:
    void showPopup();
    // The user picked a day: remembered as lastDate, shown, sigSelected.
    void pickDate(const QDate &date);

signals:
    void sigSelected();

private:
    void updateText();

    QString m_placeholder;
    QString m_date;
    QString m_lastDate;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
