#pragma once

#include "LineEditEx.h"

#include <QDoubleValidator>

// Integer field that shows "0" instead of staying empty after losing focus.
class IntValidatorLineEdit : public LineEditEx
{
    Q_OBJECT
public:
    explicit IntValidatorLineEdit(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
};

// Decimal field that shows "0" instead of staying empty after losing focus.
class DoubleValidatorLineEdit : public LineEditEx
{
    Q_OBJECT
public:
    explicit DoubleValidatorLineEdit(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
};

// Double validator that refuses out-of-range input and too many decimals.
class MyDoubleValidator : public QDoubleValidator
{
public:
    MyDoubleValidator(double bottom, double top, int decimals, QObject *parent);
    State validate(QString &input, int &pos) const override;
};

void setIntValidator(QLineEdit *edit, int bottom, int top);
void setDoubleValidator(QLineEdit *edit, double bottom, double top, int decimals);
