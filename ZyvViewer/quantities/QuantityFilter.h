#pragma once
// The user's filter of the senior quantity query: a record of non-owning
// pointers to the filter cards' selections, its application to the rows of
// "Meterage", and the check trees the cards offer.
#include <TreeNodeData.h>

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QVTTable.h>
#include <QVector>

// "Specifications" -> QSet<QString>, "ElementTypeQuantityCode" ->
// QMultiHash<int, QString>, "BarCode" -> QMultiHash<QString, QString>.
using QuantityFilterMap = QHash<QString, void *>;
using ElementTypeCodes = QMultiHash<int, QString>;
using RebarFilterEntries = QMultiHash<QString, QString>;

// Sets bSecondFilter of every "Meterage" row: true when it passes every
// entry of the filter.
void applyQuantityFilter(QVTTable meterage, const QuantityFilterMap &filter);
// Marks every row in again.
void clearQuantityFilter(QVTTable meterage);

// Leaf key of the specification card: Specialty-ElementTypeID-Specifications.
QString specificationKey(const QString &specialty, int elementTypeId, const QString &specifications);
// Specialty > element type > leaf trees of the two cards, one leaf per key.
QVector<TreeNodeData> specificationNodes(const QVTTable &meterage);
QVector<TreeNodeData> quantityTypeNodes(const QVTTable &meterage);
// "<type id>;<code>" keys to type id -> code, split at the first ";" only.
ElementTypeCodes elementTypeCodesFromKeys(const QSet<QString> &keys);
