/*
 * Line edits that turn blank text into "0" on losing focus, and validators that limit what can be
 * typed. The two setters create a validator as a child of the edit, so it is destroyed with it.
 */
#include "NumericLineEdits.h"

#include <QIntValidator>

namespace {
void fillEmptyWithZero(QLineEdit *edit)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
}
} // namespace

IntValidatorLineEdit::IntValidatorLineEdit(QWidget *parent)
    : LineEditEx(parent)
{
}

void IntValidatorLineEdit::focusOutEvent(QFocusEvent *e)
{
    // Filled in before the base class emits focusOut(), so listeners read "0" and not an empty
    // text.
    fillEmptyWithZero(this);
    LineEditEx::focusOutEvent(e);
}

DoubleValidatorLineEdit::DoubleValidatorLineEdit(QWidget *parent)
    : LineEditEx(parent)
{
}

void DoubleValidatorLineEdit::focusOutEvent(QFocusEvent *e)
{
    fillEmptyWithZero(this);
    LineEditEx::focusOutEvent(e);
}

MyDoubleValidator::MyDoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

QValidator::State MyDoubleValidator::validate(QString &input, int &) const
{
    // Intermediate lets the user clear the field before typing a new number.
    if (input.isEmpty())
        return Intermediate;
    if (input == QLatin1String("-") && bottom() < 0)
        return Acceptable;
    bool ok = false;
    const double value = input.toDouble(&ok);
    if (!ok)
        return Invalid;
    const int dot = input.indexOf(QLatin1Char('.'));
    // With two decimals "12.345" is refused: size 6 minus dot position 2 minus 1 leaves 3 digits.
    if (dot > 0 && input.size() - dot - 1 > decimals())
        return Invalid;
    // Out-of-range values are Invalid rather than Intermediate, so with a top of 100 the last
    // digit of 150 is refused as it is typed.
    return (value >= bottom() && value <= top()) ? Acceptable : Invalid;
}

void setIntValidator(QLineEdit *edit, int bottom, int top)
{
    edit->setValidator(new QIntValidator(bottom, top, edit));
}

void setDoubleValidator(QLineEdit *edit, double bottom, double top, int decimals)
{
    auto *validator = new MyDoubleValidator(bottom, top, decimals, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
}
