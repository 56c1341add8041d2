#pragma once
// A date button with a calendar popup that opens above it; shows its
// placeholder when empty, and a small clear button over its right end while
// the pointer is over a shown date.
#include <QDate>
#include <QPushButton>

class QCalendarWidget;
class QFrame;
class QToolButton;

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
    // Whether a date (not the placeholder) is shown.
    bool hasDate() const { return !m_date.isEmpty(); }
    // Shows a date ("" or a bad text: the placeholder); emits nothing.
    void setDate(const QString &isoDate);

    QFrame *popup() const { return m_popup; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QToolButton *clearButton() const { return m_clearButton; }

    // The popup's size when open; its bottom lies 12 px above the button.
    static constexpr int kPopupWidth = 360;
    static constexpr int kPopupHeight = 340;
    static constexpr int kPopupRise = 352;

public slots:
    void showPopup();
    // The user picked a day: remembered as lastDate, shown, sigSelected.
    void pickDate(const QDate &date);
    // Shows the placeholder again and emits sigSelected; lastDate stays.
    void slotClearDate();

signals:
    void sigSelected();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateText();
    void applyStateStyle();
    void showClearButton(bool show);
    // The popup started closing: the closed look, and the clear button
    // follows the pointer.
    void slotCalendarHide();

    QString m_placeholder;
    QString m_date;
    QString m_lastDate;
    QString m_appliedStyle;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QToolButton *m_clearButton = nullptr;
};
