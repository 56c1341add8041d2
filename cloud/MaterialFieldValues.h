#pragma once
// The material entries of an element: per group of its element type's
// "MaterialFieldValueDict" rows, the resolved text of each field name
// ("Material", "Spec", "SystemType", "QuantityType").
#include <QHash>
#include <QString>
#include <QStringList>

class Edo;

using MaterialFieldValues = QHash<QString, QHash<QString, QString>>;

// Appends the placeholder names ("[name]") of the expression, in order.
void extractPlaceholders(const QString &expression, QStringList &names);

// Fills values (expected empty) for the element from the dictionary rows of
// its element type; an element type without rows leaves it unchanged.
void evaluateMaterialFieldValues(const Edo *edo, MaterialFieldValues &values);
