/*
 * Pins down the items and the model of the element tree: names, JSON form, roles, sort order,
 * check states, moves and drag and drop. The item tests use lone items or a plain
 * QStandardItemModel, to show what an item does without the element model around it. The model
 * tests build a small Tree and change it through items, slots or drops. A change of an element's
 * state or of a group's rows travels up to the group's own state, and listeners then get the set
 * of ticked ids. Results are read back as short texts of the tree and its states.
 */
#include "ElementTreeFixture.h"

#include <NodeElementModel.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

using namespace QuillonModule;
using elementtreetest::checkText;
using elementtreetest::treeText;

namespace {

// A(1): 11 12 13, B(2): 21 22, default group(3): 31; all unchecked.
struct Tree
{
    // The members are built before this body runs, so the tester is already watching the empty
    // model and checks these insertions too.
    Tree()
    {
        a = group(1, NodeElementKindGroup, QStringLiteral("A"), {11, 12, 13});
        b = group(2, NodeElementKindGroup, QStringLiteral("B"), {21, 22});
        d = group(3, NodeElementKindDefaultGroup, QString(), {31});
    }
    // The children join the group before the group joins the model, so the model sees one
    // insertion of a complete subtree. The model owns the rows from then on.
    NodeElementStandardItem *group(quint64 id, int kind, const QString &name, std::vector<quint64> children)
    {
        auto *g = new NodeElementStandardItem(id, name, kind);
        for (quint64 child : children)
            g->appendRow(new NodeElementStandardItem(child, QString(), NodeElementKindElement));
        model.appendRow(g);
        return g;
    }
    // Looks the item up afresh on each call and gives null for an id that is not in the tree, so
    // callers must name a present one.
    QStandardItem *element(quint64 id) { return model.findItem(id); }
    // The ids must be in the tree, as the found item is used without a check. The caller owns the
    // returned data, which is why the tests put it in a unique_ptr.
    QMimeData *payload(std::vector<quint64> ids)
    {
        QModelIndexList indexes;
        for (quint64 id : ids)
            indexes << model.findItem(id)->index();
        return model.mimeData(indexes);
    }
    NodeElementModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    NodeElementStandardItem *a = nullptr, *b = nullptr, *d = nullptr;
};

TEST(NodeElementItem, NamesAndStoredText)
{
    NodeElementStandardItem element(42, QString(), NodeElementKindElement);
    EXPECT_EQ(element.text(), QStringLiteral("构件#42"));
    EXPECT_EQ(NodeElementStandardItem(1, QString(), NodeElementKindGroup).text(), QStringLiteral("新建编组"));
    NodeElementStandardItem def(2, QString(), NodeElementKindDefaultGroup);
    EXPECT_EQ(def.text(), QStringLiteral("默认分组"));
    EXPECT_TRUE(def.data(Qt::FontRole).value<QFont>().bold());
    // A kind other than the three used above has no default name, so the text is empty.
    EXPECT_EQ(NodeElementStandardItem(3, QString(), 7).text(), QString());
    EXPECT_TRUE(element.isCheckable());
    EXPECT_EQ(element.checkState(), Qt::Unchecked);

    // The element name is a fallback behind the user text. Typing the same name stores nothing,
    // typing "柱子" stores it, and typing an empty text brings "柱" back. Once the element name is
    // empty too, the text falls back to the one made from the id.
    element.setElementName(QStringLiteral("柱"));
    element.setData(QStringLiteral("柱"), Qt::EditRole);
    EXPECT_EQ(element.userText(), QString()) << "a name equal to the element name is stored empty";
    EXPECT_EQ(element.text(), QStringLiteral("柱"));
    element.setData(QStringLiteral("柱子"), Qt::EditRole);
    EXPECT_EQ(element.userText(), QStringLiteral("柱子"));
    element.setData(QString(), Qt::EditRole);
    EXPECT_EQ(element.text(), QStringLiteral("柱"));
    element.setElementName(QString());
    EXPECT_EQ(element.text(), QStringLiteral("构件#42"));
}

TEST(NodeElementItem, JsonOmitsDefaultsAndReadsBack)
{
    NodeElementStandardItem group(7, QStringLiteral("一层"), NodeElementKindGroup);
    group.appendRow(new NodeElementStandardItem(5, QString(), NodeElementKindElement));
    // The largest unsigned 64-bit id: it would not survive a detour through a signed integer or a
    // double.
    group.appendRow(new NodeElementStandardItem(18446744073709551615ull, QStringLiteral("梁"), NodeElementKindElement));
    Json::Value array(Json::arrayValue);
    group.toJson(array);
    ASSERT_EQ(array.size(), 1u);
    const Json::Value &object = array[0];
    EXPECT_EQ(object["id"].asUInt64(), 7u);
    EXPECT_EQ(object["type"].asInt(), 1);
    EXPECT_EQ(object["name"].asString(), "一层");
    ASSERT_EQ(object["children"].size(), 2u);
    EXPECT_EQ(object["children"][0].getMemberNames(), std::vector<std::string>{"id"})
        << "element: no type, no name, no children";
    EXPECT_EQ(object["children"][1]["id"].asUInt64(), 18446744073709551615ull);

    // Built with another id and kind than the stored ones, so 7 and 1 below can only come from the
    // JSON.
    NodeElementStandardItem read(0, QString(), NodeElementKindElement);
    read.fromJson(object);
    EXPECT_EQ(nodeElementItemId(&read), 7u);
    EXPECT_EQ(nodeElementItemKind(&read), 1);
    EXPECT_EQ(read.text(), QStringLiteral("一层"));
    ASSERT_EQ(read.rowCount(), 2);
    EXPECT_EQ(read.child(1)->text(), QStringLiteral("梁"));
    EXPECT_EQ(nodeElementItemId(read.child(1)), 18446744073709551615ull);

    // Values of the wrong type are skipped, not thrown on.
    Json::Value odd(Json::objectValue);
    // The text "12" is not converted, so the id stays 0. The type -1 is an integer and is taken as
    // it stands, although no kind has that value here.
    odd["id"] = "12";
    odd["type"] = -1;
    odd["name"] = 5;
    odd["children"] = "none";
    NodeElementStandardItem tolerant(0, QString(), NodeElementKindElement);
    tolerant.fromJson(odd);
    EXPECT_EQ(nodeElementItemId(&tolerant), 0u);
    EXPECT_EQ(nodeElementItemKind(&tolerant), -1);
    EXPECT_EQ(tolerant.userText(), QString());
    EXPECT_EQ(tolerant.rowCount(), 0);
}

TEST(NodeElementItem, ChildrenReadFromJson)
{
    // Rows of a group, leaves and a nested group, as a stored grouping has them.
    Json::Value group(Json::objectValue);
    group["id"] = 1;
    group["type"] = 1;
    Json::Value children(Json::arrayValue);
    auto child = [&](Json::Value object) { children.append(object); };
    Json::Value plain(Json::objectValue);
    plain["id"] = 10;
    child(plain);
    Json::Value defaultNamed(Json::objectValue);
    defaultNamed["id"] = 11;
    // Equal to the default name for id 11, so it must be read as no user text.
    defaultNamed["name"] = "构件#11";
    child(defaultNamed);
    Json::Value named(Json::objectValue);
    named["id"] = 12;
    named["name"] = "柱";
    child(named);
    Json::Value oddName(Json::objectValue);
    oddName["id"] = 13;
    oddName["name"] = 7;
    oddName["type"] = 1;
    oddName["children"] = Json::Value(Json::arrayValue);
    child(oddName);
    // An entry that is no object still takes a row, with id 0 and the element kind. Dropping it
    // would shift the rows after it against the expected table.
    child(Json::Value("not an object"));
    Json::Value nested(Json::objectValue);
    nested["id"] = 14;
    nested["type"] = 1;
    // The default name of a group, so here too the user text stays empty.
    nested["name"] = "新建编组";
    nested["children"].append(plain);
    child(nested);
    group["children"] = children;

    NodeElementStandardItem read(0, QString(), NodeElementKindElement);
    read.fromJson(group);
    struct Row
    {
        UINT64 id;
        int kind;
        const char *userText;
        const char *shown;
        int rows;
    };
    const Row expected[] = {
        {10, NodeElementKindElement, "", "构件#10", 0}, {11, NodeElementKindElement, "", "构件#11", 0},
        {12, NodeElementKindElement, "柱", "柱", 0},   {13, NodeElementKindGroup, "", "新建编组", 0},
        {0, NodeElementKindElement, "", "构件#0", 0},  {14, NodeElementKindGroup, "", "新建编组", 1},
    };
    // Must stop the test on a mismatch, because the loop below indexes the table by row.
    ASSERT_EQ(read.rowCount(), int(std::size(expected)));
    for (int row = 0; row < read.rowCount(); ++row) {
        SCOPED_TRACE(row);
        auto *item = dynamic_cast<NodeElementStandardItem *>(read.child(row));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(nodeElementItemId(item), expected[row].id);
        EXPECT_EQ(nodeElementItemKind(item), expected[row].kind);
        EXPECT_EQ(item->userText(), QString::fromUtf8(expected[row].userText));
        EXPECT_EQ(item->text(), QString::fromUtf8(expected[row].shown));
        EXPECT_EQ(item->rowCount(), expected[row].rows);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
    }
    // Id 10 is also the first row of the outer group: reading an item from JSON does not look for
    // duplicates.
    EXPECT_EQ(nodeElementItemId(read.child(5)->child(0)), 10u);
}

TEST(NodeElementItem, FlagsAndRolesBesideTheItemData)
{
    QStandardItemModel model;
    auto *item = new NodeElementStandardItem(9, QString(), NodeElementKindGroup, Qt::Checked);
    model.appendRow(item);
    const QModelIndex index = item->index();
    // What the views see through the model, not only through the item.
    const Qt::ItemFlags defaults = QStandardItem().flags() | Qt::ItemIsUserCheckable;
    EXPECT_EQ(model.flags(index), defaults);
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked)) << "the check box is drawn";
    EXPECT_EQ(index.data(NodeElementIdRole).toULongLong(), 9u);
    EXPECT_EQ(index.data(NodeElementKindRole).toInt(), int(NodeElementKindGroup));

    // setFlags replaces the whole set, so the check box flag goes as well. setCheckable below adds
    // that one flag and leaves the others as the caller set them.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(model.flags(index), Qt::ItemIsEnabled | Qt::ItemIsSelectable) << "flags set by a caller win";
    EXPECT_FALSE(item->isCheckable());
    item->setCheckable(true);
    EXPECT_EQ(model.flags(index), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);

    // The spy can only record arguments whose types the meta-type system knows; the list of roles
    // is the third argument of dataChanged.
    qRegisterMetaType<QVector<int>>();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(index, QVariant::fromValue<quint64>(18446744073709551615ull), NodeElementIdRole));
    EXPECT_TRUE(model.setData(index, int(NodeElementKindDefaultGroup), NodeElementKindRole));
    EXPECT_EQ(nodeElementItemId(item), 18446744073709551615ull);
    // The item has no user text, so its shown name follows the kind, from a group's default to the
    // default group's.
    EXPECT_EQ(item->text(), QStringLiteral("默认分组")) << "the kind names the item";
    EXPECT_EQ(changed.count(), 2) << "views hear of new ids and kinds";

    // A click: the views and the model's item signal hear of the check box only.
    QSignalSpy itemChanged(&model, &QStandardItemModel::itemChanged);
    changed.clear();
    EXPECT_TRUE(model.setData(index, int(Qt::Unchecked), Qt::CheckStateRole));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::CheckStateRole});
    EXPECT_EQ(itemChanged.count(), 1);
    model.setData(index, int(Qt::Unchecked), Qt::CheckStateRole);
    EXPECT_EQ(changed.count(), 1) << "an unchanged state is no change";
    // An invalid value takes the state away altogether, which differs from Unchecked: a view then
    // draws no box.
    model.setData(index, QVariant(), Qt::CheckStateRole);
    EXPECT_FALSE(index.data(Qt::CheckStateRole).isValid()) << "no check box is drawn";
    // Ticked again so that the copy below can be told from a new item, which starts unchecked.
    model.setData(index, int(Qt::Checked), Qt::CheckStateRole);

    // The copy has no parent and no model, so the test must own it.
    std::unique_ptr<QStandardItem> copy(item->clone());
    EXPECT_EQ(nodeElementItemId(copy.get()), 18446744073709551615ull);
    EXPECT_EQ(nodeElementItemKind(copy.get()), int(NodeElementKindDefaultGroup));
    EXPECT_EQ(copy->flags(), item->flags());
    EXPECT_EQ(copy->checkState(), Qt::Checked);
}

TEST(NodeElementItem, NaturalNameOrder)
{
    QStandardItemModel model;
    // Digit runs compare as numbers, so "构件#2" comes before "构件#10". A digit comes before a
    // letter, which puts "A10" before "AB9", and a name comes before a longer one that starts with
    // it, as "梁" before "梁2". The two long numbers tie, so "x99999999999" stays first only because
    // it was added first.
    const QStringList names{"构件#10", "构件#2", "构件#1", "梁2", "梁", "AB9", "A10", "x99999999999", "x88888888888"};
    for (const QString &name : names) {
        auto *item = new NodeElementStandardItem(0, name, NodeElementKindElement);
        item->setData(name, Qt::DisplayRole);
        model.appendRow(item);
    }
    model.sort(0, Qt::AscendingOrder);
    QStringList sorted;
    for (int row = 0; row < model.rowCount(); ++row)
        sorted << model.item(row)->text();
    // Numbers beyond 32 bits compare equal and keep their order.
    EXPECT_EQ(sorted, (QStringList{"A10", "AB9", "x99999999999", "x88888888888", "构件#1", "构件#2", "构件#10",
                                   "梁", "梁2"}));
}

TEST(NodeElementModel, CheckStatePropagation)
{
    Tree t;
    QSignalSpy leaf(&t.model, &NodeElementModel::sigAllCheckedLeaf);
    QSignalSpy changed(&t.model, &NodeElementModel::sigCheckedChanged);
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QString states; // A B D 11 12 13 21 22 31
    };
    // The steps build on each other, so their order matters. The first letter is A and letters
    // four to six are 11, 12 and 13: unticking 12 turns "c..ccc" into "p..cuc", and ticking it
    // again makes A full. A partial state on 21 is refused and leaves all letters as they were.
    const Step steps[] = {
        {"check group A", [&] { t.a->setCheckState(Qt::Checked); }, "cuucccuuu"},
        {"uncheck 12", [&] { t.element(12)->setCheckState(Qt::Unchecked); }, "puucucuuu"},
        {"rename partial A", [&] { t.a->setData(QStringLiteral("A2"), Qt::EditRole); }, "puucucuuu"},
        {"rename element 11", [&] { t.element(11)->setData(QStringLiteral("柱"), Qt::EditRole); }, "puucucuuu"},
        {"check 12 again", [&] { t.element(12)->setCheckState(Qt::Checked); }, "cuucccuuu"},
        {"partial on a leaf", [&] { t.element(21)->setCheckState(Qt::PartiallyChecked); }, "cuucccuuu"},
        {"check 21", [&] { t.element(21)->setCheckState(Qt::Checked); }, "cpuccccuu"},
        {"uncheck A", [&] { t.a->setCheckState(Qt::Unchecked); }, "upuuuucuu"},
    };
    for (const Step &step : steps) {
        leaf.clear();
        changed.clear();
        step.act();
        EXPECT_EQ(checkText(t.model), step.states) << step.what;
        // One signal of each sort per step, however many items it touches: ticking A changes four
        // items, a rename changes no state, and both give one.
        EXPECT_EQ(changed.count(), 1) << step.what;
        ASSERT_EQ(leaf.count(), 1) << step.what;
        EXPECT_EQ(leaf.at(0).at(0).value<QSet<UINT64>>(), t.model.idsByCheckState(Qt::Checked)) << step.what;
    }
}

TEST(NodeElementModel, CheckAllSetIdsAndBulkSignals)
{
    Tree t;
    QSignalSpy leaf(&t.model, &NodeElementModel::sigAllCheckedLeaf);
    QSignalSpy changed(&t.model, &NodeElementModel::sigCheckedChanged);
    qRegisterMetaType<QVector<int>>();
    QSignalSpy data(&t.model, &QAbstractItemModel::dataChanged);
    t.model.SlotSelectAll();
    EXPECT_EQ(checkText(t.model), QStringLiteral("ccccccccc"));
    EXPECT_EQ(leaf.at(0).at(0).value<QSet<UINT64>>(), (QSet<UINT64>{1, 2, 3, 11, 12, 13, 21, 22, 31}))
        << "groups count too";
    EXPECT_EQ(changed.count(), 1);
    // The views hear of every changed row: one range per parent.
    QSet<int> parents;
    // Each dataChanged range must stay under one parent. Id 0 stands for the top level, which
    // works because no item of the tree has that id. At the top level the range must span all
    // three groups; below it, one range for each group is enough to fill the set.
    for (const QList<QVariant> &args : data) {
        const QModelIndex first = args.at(0).toModelIndex(), last = args.at(1).toModelIndex();
        EXPECT_EQ(first.parent(), last.parent());
        parents.insert(first.parent().isValid() ? int(nodeElementItemId(t.model.itemFromIndex(first.parent()))) : 0);
        if (!first.parent().isValid()) {
            EXPECT_EQ(last.row() - first.row() + 1, 3);
        }
    }
    EXPECT_EQ(parents, (QSet<int>{0, 1, 2, 3}));

    leaf.clear();
    changed.clear();
    t.model.SlotDeSelectAll();
    EXPECT_EQ(checkText(t.model), QStringLiteral("uuuuuuuuu"));
    EXPECT_TRUE(leaf.at(0).at(0).value<QSet<UINT64>>().isEmpty());

    leaf.clear();
    changed.clear();
    // A has rows, so its state is worked out from 11, 12 and 13 and the 1 in the set is ignored.
    t.model.setCheckedIds({1, 11, 12, 13}, Qt::Checked);
    EXPECT_EQ(checkText(t.model), QStringLiteral("cuucccuuu"))
        << "the group follows its elements; its own id changes nothing";
    EXPECT_EQ(leaf.at(0).at(0).value<QSet<UINT64>>(), (QSet<UINT64>{1, 11, 12, 13}));
    // Unlike SlotSelectAll, setCheckedIds sends only sigAllCheckedLeaf. A listener of
    // sigCheckedChanged is not told of states set this way.
    EXPECT_EQ(changed.count(), 0);
    // 11 and 13 stay ticked, two of three, so A becomes partial.
    t.model.setCheckedIds({12}, Qt::Unchecked);
    EXPECT_EQ(t.a->checkState(), Qt::PartiallyChecked);
    t.model.setCheckedIds({11, 13, 21}, Qt::PartiallyChecked);
    EXPECT_EQ(t.element(11)->checkState(), Qt::Checked) << "elements never take the partial state";
    EXPECT_EQ(t.element(21)->checkState(), Qt::Unchecked);

    // An empty group may take a state of its own.
    auto *empty = t.model.SlotNewGroup();
    // With no elements to work a state out from, the group's own id in the set counts.
    t.model.setCheckedIds({nodeElementItemId(empty)}, Qt::Checked);
    EXPECT_EQ(empty->checkState(), Qt::Checked);
}

TEST(NodeElementModel, FindersAndGroups)
{
    Tree t;
    EXPECT_EQ(t.model.findItem(22), t.b->child(1));
    EXPECT_EQ(t.model.findItem(99), nullptr);
    EXPECT_EQ(t.model.elementIds(), (QSet<UINT64>{11, 12, 13, 21, 22, 31}));
    EXPECT_EQ(t.model.ancestorIds({11, 13}), (QSet<UINT64>{1}));
    // Both parents are found, and the unknown 99 adds nothing.
    EXPECT_EQ(t.model.ancestorIds({11, 22, 99}), (QSet<UINT64>{1, 2}));
    EXPECT_EQ(t.model.defaultGroupItem(), t.d);
    // An unknown id leaves the tree as it is.
    t.model.removeItem(99);
    t.model.removeItem(12);
    EXPECT_EQ(treeText(t.model), QStringLiteral("A[11 13] B[21 22] 默认分组[31]"));

    NodeElementStandardItem *group = t.model.SlotNewGroup();
    EXPECT_EQ(group->row(), 3);
    EXPECT_EQ(group->text(), QStringLiteral("新建编组"));
    EXPECT_NE(nodeElementItemId(group), 0u);

    // Ungroup: the elements go to the end of the default group, whose state
    // waits for the next change inside it.
    t.d->setCheckState(Qt::Checked);
    t.model.SlotDelGroup(t.a);
    EXPECT_EQ(treeText(t.model), QStringLiteral("B[21 22] 默认分组[31 11 13] 新建编组[]"));
    // 11 and 13 came in unchecked, so a fresh count would have given a partial state.
    EXPECT_EQ(t.d->checkState(), Qt::Checked);
    t.model.SlotDelGroup(t.d);
    EXPECT_EQ(treeText(t.model), QStringLiteral("B[21 22] 默认分组[31 11 13] 新建编组[]"))
        << "the default group is never dissolved";
    t.model.SlotDelGroup(nullptr);

    // Removes the default group together with 31, 11 and 13. Asking for it afterwards makes a new
    // one at the top, so defaultGroupItem can change the model and shift the rows of the other
    // groups.
    t.model.removeItem(3);
    NodeElementStandardItem *made = t.model.defaultGroupItem();
    EXPECT_EQ(made->row(), 0);
    EXPECT_EQ(nodeElementItemKind(made), NodeElementKindDefaultGroup);
}

TEST(NodeElementModel, MoveItemsAsOneBlock)
{
    Tree t;
    t.b->setCheckState(Qt::Checked);
    // 13 and 11 into B before 22, in list order.
    t.model.moveItems({t.element(13), t.element(11)}, 1, t.b);
    EXPECT_EQ(treeText(t.model), QStringLiteral("A[12] B[21 13 11 22] 默认分组[31]"));
    EXPECT_EQ(t.b->checkState(), Qt::PartiallyChecked);
    // Groups at the top level; a group never goes into itself.
    t.model.moveItems({t.d, t.a}, 0, nullptr);
    EXPECT_EQ(treeText(t.model), QStringLiteral("默认分组[31] A[12] B[21 13 11 22]"));
    EXPECT_EQ(t.element(12)->index(), t.model.index(0, 0, t.a->index())) << "moved rows keep their model";
    // The target is the moved group itself, so nothing may change.
    t.model.moveItems({t.b}, 0, t.b);
    EXPECT_EQ(treeText(t.model), QStringLiteral("默认分组[31] A[12] B[21 13 11 22]"));
    // Down by one: to the row after the next sibling.
    t.model.moveItems({t.element(21), t.element(13)}, 3, t.b);
    EXPECT_EQ(treeText(t.model), QStringLiteral("默认分组[31] A[12] B[11 21 13 22]"));
}

TEST(NodeElementModel, DragPayloadByKind)
{
    Tree t;
    t.element(11)->setCheckState(Qt::Checked);
    t.element(11)->setData(QStringLiteral("柱"), Qt::EditRole);
    static_cast<NodeElementStandardItem *>(t.element(12))->setElementName(QStringLiteral("梁"));
    std::unique_ptr<QMimeData> elements(t.payload({11, 12}));
    EXPECT_TRUE(elements->hasFormat(QStringLiteral("application/x-qstandarditemmodeldatalist")));
    // The payload names the kind of the dragged items as text, "0" for elements and "1" for
    // groups. A mix of both gives no formats at all.
    EXPECT_EQ(elements->data(QStringLiteral("EnNodeElementType")), QByteArray("0"));
    std::unique_ptr<QMimeData> groups(t.payload({1}));
    EXPECT_EQ(groups->data(QStringLiteral("EnNodeElementType")), QByteArray("1"));
    std::unique_ptr<QMimeData> mixed(t.payload({11, 2}));
    EXPECT_TRUE(mixed->formats().isEmpty());
    EXPECT_TRUE(t.model.mimeTypes().contains(QStringLiteral("EnNodeElementType")));

    // The dropped copies carry everything: id, kind, state, texts.
    ASSERT_TRUE(t.model.dropMimeData(elements.get(), Qt::MoveAction, -1, 0, t.b->index()));
    const QStandardItem *copy = t.b->child(2);
    EXPECT_NE(dynamic_cast<const NodeElementStandardItem *>(copy), nullptr);
    EXPECT_EQ(nodeElementItemId(copy), 11u);
    EXPECT_EQ(copy->checkState(), Qt::Checked);
    EXPECT_EQ(copy->text(), QStringLiteral("柱"));
    // This text comes from the element name and not from user text, so the payload must carry
    // both.
    EXPECT_EQ(t.b->child(3)->text(), QStringLiteral("梁"));
    EXPECT_EQ(t.b->checkState(), Qt::PartiallyChecked) << "the groups are refreshed after a drop";
}

TEST(NodeElementModel, DropRules)
{
    struct Case
    {
        const char *what;
        std::vector<quint64> dragged;
        int row;
        quint64 parent; // 0: the top level
        bool canDrop, drops;
        QString after;
    };
    const QString before = QStringLiteral("A[11 12 13] B[21 22] 默认分组[31]");
    // Row -1 is a drop onto the parent, other rows a drop between its rows. Elements dropped onto
    // an element go in front of it within its group: onto 22 gives 21 11 12 22. Dropped onto a
    // group they go to its end. A group dropped onto a group goes in front of it at the top level
    // and never inside. The dragged rows stay where they were, so a successful drop shows them
    // twice. The mixed payload has no formats: canDropMimeData still says yes, but the drop itself
    // is refused.
    const Case cases[] = {
        {"elements beside the groups", {11}, 1, 0, false, false, before},
        {"elements onto an element", {11, 12}, -1, 22, true, true, "A[11 12 13] B[21 11 12 22] 默认分组[31]"},
        {"elements onto a group", {31}, -1, 1, true, true, "A[11 12 13 31] B[21 22] 默认分组[31]"},
        {"elements between rows of a group", {13}, 1, 2, true, true, "A[11 12 13] B[21 13 22] 默认分组[31]"},
        {"elements under an element", {11}, 0, 21, false, false, before},
        {"group at the top level", {2}, 0, 0, true, true, "B[21 22] A[11 12 13] B[21 22] 默认分组[31]"},
        {"group onto a group", {3}, -1, 2, true, true, "A[11 12 13] 默认分组[31] B[21 22] 默认分组[31]"},
        {"group between elements of a group", {2}, 1, 1, false, false, before},
        {"group between elements of the default group", {1}, 0, 3, false, false, before},
        {"group onto an element", {1}, -1, 31, false, false, before},
        {"mixed kinds", {11, 2}, -1, 1, true, false, before},
    };
    for (const Case &c : cases) {
        // A new tree for each case, since a successful drop leaves copies behind.
        Tree t;
        std::unique_ptr<QMimeData> data(t.payload(c.dragged));
        const QModelIndex parent = c.parent ? t.model.findItem(c.parent)->index() : QModelIndex();
        EXPECT_EQ(t.model.canDropMimeData(data.get(), Qt::MoveAction, c.row, -1, parent), c.canDrop) << c.what;
        EXPECT_EQ(t.model.dropMimeData(data.get(), Qt::MoveAction, c.row, -1, parent), c.drops) << c.what;
        EXPECT_EQ(treeText(t.model), c.after) << c.what;
    }
}

TEST(NodeElementModel, RowsRemovedRecomputeTheParent)
{
    Tree t;
    t.element(11)->setCheckState(Qt::Checked);
    EXPECT_EQ(t.a->checkState(), Qt::PartiallyChecked);
    // With 11 ticked and 12 and 13 gone, all that is left in A is ticked, so the removal alone
    // must turn it from partial to full.
    t.model.removeItem(12);
    t.model.removeItem(13);
    EXPECT_EQ(t.a->checkState(), Qt::Checked);
    t.b->setCheckState(Qt::Checked);
    // After 21 goes, B still holds the ticked 22; after 22 goes there is nothing to count, and the
    // last state stays.
    t.model.removeItem(21);
    t.model.removeItem(22);
    EXPECT_EQ(t.b->checkState(), Qt::Checked) << "an emptied group keeps a full state";
}

} // namespace
