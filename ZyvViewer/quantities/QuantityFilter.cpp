/*
 * Marks the "Meterage" rows that a user's filter lets through and builds the check trees from
 * which that filter is chosen. Both directions meet in the leaf keys: the tree builders write a
 * key into each leaf, the checked keys come back as selections, and applyQuantityFilter compares
 * them with values taken from the rows. The verdict is stored in the row's bSecondFilter field; no
 * row is added or removed. A null table gives empty trees and makes the two marking functions do
 * nothing.
 */
#include "QuantityFilter.h"

#include "RebarCodes.h"

#include <QStringList>
#include <QVTRecord.h>

namespace {

// Column positions looked up once per pass, so that the row loops need not search the schema by
// name for each cell.
struct Indexes {
    explicit Indexes(const QVTTable &t)
    {
        const QVTFieldSchemas f = t.tableSchema().fieldSchemas();
        specialtyId = f.indexOf(QStringLiteral("SpecialtyID"));
        specialty = f.indexOf(QStringLiteral("Specialty"));
        typeId = f.indexOf(QStringLiteral("ElementTypeID"));
        type = f.indexOf(QStringLiteral("ElementType"));
        spec = f.indexOf(QStringLiteral("Specifications"));
        code = f.indexOf(QStringLiteral("QuantityTypeCode"));
        quantityType = f.indexOf(QStringLiteral("QuantityType"));
        second = f.indexOf(QStringLiteral("bSecondFilter"));
    }
    int specialtyId, specialty, typeId, type, spec, code, quantityType, second;
};

// A rebar row's text split into its five parts passes every non-empty list.
bool passesRebar(const QStringList &parts, const QStringList &types, const QStringList &classes,
                 const QStringList &grades, const QStringList &diameters, const QStringList &joints)
{
    auto ok = [](const QStringList &accepted, const QString &part) { return accepted.isEmpty() || accepted.contains(part); };
    // parts must hold five entries, as they are indexed unchecked: type, classification, grade,
    // diameter, joint, the order in which rebarText writes them.
    return ok(classes, parts[1]) && ok(grades, parts[2]) && ok(types, parts[0]) && ok(diameters, parts[3]) &&
           ok(joints, parts[4]);
}

// Hangs leaf under its specialty and type and creates whichever of the two is missing. The type is
// looked up from its specialty's children, not from the whole tree, so one type id under two
// specialties stays apart.
void addLeaf(QVector<TreeNodeData> &nodes, quint64 specialtyId, const QString &specialty, int typeId,
             const QString &type, const TreeNodeData &leaf)
{
    TreeNodeData *top = findTreeNodeById(nodes, qint64(specialtyId));
    if (!top) {
        TreeNodeData typeNode{typeId, type, {leaf}, QString(), typeId};
        nodes.append(TreeNodeData{qint64(specialtyId), specialty, {typeNode}, QString(), int(specialtyId)});
        return;
    }
    if (TreeNodeData *typeNode = findTreeNodeById(top->children, typeId)) {
        typeNode->children.append(leaf);
        return;
    }
    top->children.append(TreeNodeData{typeId, type, {leaf}, QString(), typeId});
}

// The row walk shared by both cards. leafOf fills in text and key, or returns false to pass over
// the row. Leaves are added in the order in which the rows first name them.
template <typename Leaf>
QVector<TreeNodeData> cardNodes(const QVTTable &meterage, Leaf leafOf)
{
    QVector<TreeNodeData> nodes;
    if (meterage.isNull())
        return nodes;
    const Indexes ix(meterage);
    QSet<QString> keys;
    for (int i = 0; i < meterage.recordCount(); ++i) {
        const QVTRecord r = meterage.records(i);
        TreeNodeData leaf;
        if (!leafOf(r, ix, leaf))
            continue;
        // Several rows can yield the same key, for instance one specification in many elements;
        // the first of them supplies the leaf.
        if (keys.contains(leaf.key))
            continue;
        keys.insert(leaf.key);
        addLeaf(nodes, r.asUInt64(ix.specialtyId), r.asString(ix.specialty), r.asInteger(ix.typeId),
                r.asString(ix.type), leaf);
    }
    return nodes;
}

} // namespace

// Each row gets a fresh verdict, whatever an earlier filter left in it. An absent or empty
// selection switches its test off, so an empty record lets every row in.
void applyQuantityFilter(QVTTable meterage, const QuantityFilterMap &filter)
{
    if (meterage.isNull())
        return;
    // value() gives a null pointer for a key nobody entered. The casts are unchecked, so each key
    // must hold exactly the type named here, and the selections must stay alive until the call
    // returns.
    const auto *specs = static_cast<const QSet<QString> *>(filter.value(QStringLiteral("Specifications")));
    const auto *codes = static_cast<const ElementTypeCodes *>(filter.value(QStringLiteral("ElementTypeQuantityCode")));
    const auto *bars = static_cast<const RebarFilterEntries *>(filter.value(QStringLiteral("BarCode")));
    QStringList types, classes, grades, diameters, joints;
    if (bars) {
        // Types arrive as codes while the rows hold captions, so code 1 becomes "冷轧带肋". The other
        // four lists are compared as they come.
        for (const QString &t : bars->values(QStringLiteral("type")))
            types << barTypeText(t.toInt());
        classes = bars->values(QStringLiteral("bar_lb"));
        grades = bars->values(QStringLiteral("level_name"));
        diameters = bars->values(QStringLiteral("bar_diam"));
        joints = bars->values(QStringLiteral("joint_type"));
    }
    const bool rebarTest = bars && !bars->isEmpty();
    const bool specTest = specs && !specs->isEmpty();
    const bool codeTest = codes && !codes->isEmpty();
    const Indexes ix(meterage);
    const QString rebarSpecialty = QStringLiteral("钢筋");
    for (int i = 0; i < meterage.recordCount(); ++i) {
        QVTRecord r = meterage.records(i);
        bool in = true;
        const int typeId = r.asInteger(ix.typeId);
        const QString specialty = r.asString(ix.specialty);
        const QString spec = r.asString(ix.spec);
        if (rebarTest) {
            // Under a rebar selection a row of specialty 1 goes out unless its specialty text is
            // the rebar one.
            if (r.asUInt64(ix.specialtyId) == 1 && specialty != rebarSpecialty) {
                r.setAsBoolean(ix.second, false);
                continue;
            }
            const QStringList parts = spec.split(QLatin1Char(';'));
            if (parts.size() != 5) {
                r.setAsBoolean(ix.second, true);
                continue;
            }
            in = passesRebar(parts, types, classes, grades, diameters, joints);
        }
        // The key comes from the same function as the card's leaves, so both sides spell it alike.
        if (specTest && !specs->contains(specificationKey(specialty, typeId, spec)))
            in = false;
        // A type without a checked code has no accepted values, so its rows go out as soon as a
        // code of another type is checked.
        if (codeTest) {
            const QList<QString> accepted = codes->values(typeId);
            if (accepted.isEmpty() || !accepted.contains(r.asString(ix.code)))
                in = false;
        }
        r.setAsBoolean(ix.second, in);
    }
}

void clearQuantityFilter(QVTTable meterage)
{
    if (meterage.isNull())
        return;
    const int second = meterage.tableSchema().fieldSchemas().indexOf(QStringLiteral("bSecondFilter"));
    for (int i = 0; i < meterage.recordCount(); ++i)
        meterage.records(i).setAsBoolean(second, true);
}

// Specialty "钢筋", type 12 and specification "A" give "钢筋-12-A". The tree and the filter both
// depend on this form, so a change here reaches both.
QString specificationKey(const QString &specialty, int elementTypeId, const QString &specifications)
{
    return specialty + QLatin1Char('-') + QString::number(elementTypeId) + QLatin1Char('-') + specifications;
}

QVector<TreeNodeData> specificationNodes(const QVTTable &meterage)
{
    return cardNodes(meterage, [](const QVTRecord &r, const Indexes &ix, TreeNodeData &leaf) {
        const QString spec = r.asString(ix.spec);
        // A row without a specification offers nothing to check and gives no leaf.
        if (spec.isEmpty())
            return false;
        leaf.text = spec;
        leaf.key = specificationKey(r.asString(ix.specialty), r.asInteger(ix.typeId), spec);
        return true;
    });
}

QVector<TreeNodeData> quantityTypeNodes(const QVTTable &meterage)
{
    return cardNodes(meterage, [](const QVTRecord &r, const Indexes &ix, TreeNodeData &leaf) {
        leaf.text = r.asString(ix.quantityType);
        // Type 12 and code "A" give "12;A", the form that elementTypeCodesFromKeys takes apart.
        // The specialty is not part of this key.
        leaf.key = QStringLiteral("%1;%2").arg(r.asInteger(ix.typeId)).arg(r.asString(ix.code));
        return true;
    });
}

ElementTypeCodes elementTypeCodesFromKeys(const QSet<QString> &keys)
{
    ElementTypeCodes codes;
    for (const QString &key : keys) {
        // "12;A;B" gives type 12 and code "A;B"; "12" without a separator gives type 12 and an
        // empty code. A type that is not a number becomes 0. The multi-hash keeps several codes
        // for one type.
        const int cut = key.indexOf(QLatin1Char(';'));
        const QString type = cut < 0 ? key : key.left(cut);
        const QString code = cut < 0 ? QString() : key.mid(cut + 1);
        codes.insert(type.toInt(), code);
    }
    return codes;
}
