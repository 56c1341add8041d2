#pragma once
// The counted quantity of a material entry: its "QuantityType" text is a
// quantity's display name, a lower-case quantity code, or a bracketed
// formula over several quantities, evaluated by the element type's
// formula calculator.
#include <EdoQuantity.h>

#include <QMap>
#include <QString>

// The value, 0 when nothing matches or the formula is longer than the
// calculator takes; a formula can give an infinite or undefined value (a
// division by zero, an overflow), which is no quantity. unit and code
// receive those of the matched quantity (untouched when none matches);
// display enters as the text and receives the quantity's name, or the
// formula with its codes replaced by names.
double evaluateQuantityType(const QString &text, int elementTypeId, const QMap<QString, EdoQuantity> &quantities,
                            QString &unit, QString &code, QString &display);
