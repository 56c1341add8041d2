#pragma once
// The approval states of construction schemes: pairs of the code stored in
// a scheme's "status" and its display text, in this order.
#include <QStringList>

extern const QStringList g_schemeStatusList;
