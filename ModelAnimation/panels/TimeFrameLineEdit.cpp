/*
 * Edits a time as hours, minutes, seconds and hundredths. User edits are parsed and emitted as
 * parts and as total milliseconds.
 */
#include "TimeFrameLineEdit.h"

#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>

TimeFrameLineEdit::TimeFrameLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99:99:99:99;0"));
    setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d\\d:[0-5]\\d:[0-5]\\d:\\d\\d"), Qt::CaseSensitive),
                                      this));
    setText(QStringLiteral("00:00:00:00"));
    setCursorPosition(1);
    setClearButtonEnabled(true);
    // textEdited is not emitted by setText, so SetTimeFrame never reports back as a user's change.
    connect(this, &QLineEdit::textEdited, this, &TimeFrameLineEdit::SlotTimeChangedByUser);
    connect(this, &QLineEdit::returnPressed, this, &QWidget::clearFocus);
}

void TimeFrameLineEdit::SetTimeFrame(int h, int m, int s, int ms)
{
    const QChar zero(QLatin1Char('0'));
    setText(QStringLiteral("%1:%2:%3:%4")
                .arg(h, 2, 10, zero)
                .arg(m, 2, 10, zero)
                .arg(s, 2, 10, zero)
                .arg(ms / 10, 2, 10, zero));
}

void TimeFrameLineEdit::SetTimeFrame(size_t t)
{
    // 3723450 ms becomes 1, 2, 3 and 450, shown as 01:02:03:45.
    SetTimeFrame(int((t / 3600000) % 60), int((t / 60000) % 60), int((t / 1000) % 60), int(t % 1000));
}

void TimeFrameLineEdit::SlotTimeChangedByUser()
{
    // The mask's blank is 0, and text() would drop blanks, turning 10 into 1; displayText keeps
    // them.
    const QStringList parts = displayText().split(QLatin1Char(':'), Qt::KeepEmptyParts);
    auto group = [&parts](int i) { return i < parts.size() ? parts.at(i).toInt() : 0; };
    const int h = group(0), m = group(1), s = group(2);
    // The last group counts hundredths: 45 means 450 ms.
    const int ms = group(3) * 10;
    emit sigTimeFrameChangedByUser(h, m, s, ms);
    emit sigTimeFrameChangedByUser(size_t(ms) + size_t(m) * 60000 + size_t(h) * 3600000 + size_t(s) * 1000);
}
