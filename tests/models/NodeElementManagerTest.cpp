/*
 * Checks how a stored grouping is merged with the elements of the open document into one tree, and
 * how that tree is saved and turned into text and back. The tests set the document's elements
 * before they call load, because load settles there and then which stored rows stay and which
 * elements are missing from the grouping. The results are compared as short texts of the tree and
 * of its check states.
 */
#include "ElementTreeFixture.h"

#include <NodeElementGrouping.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace QuillonModule;
using namespace elementtreetest;

namespace {

class ElementManagerTest : public ::testing::Test
{
protected:
    // The manager is one singleton for the whole process, so a tree, an animation id or document
    // elements left behind would leak into the next test.
    void TearDown() override
    {
        manager->clear();
        clearDocument();
    }
    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    NodeElementModel *model = manager->model();
};

TEST_F(ElementManagerTest, StoredGroupsMeetTheModelsElements)
{
    // Attached before load, so the emptying and filling are checked as well; Fatal aborts the run
    // at the first inconsistent model signal.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    setDocumentElements({5, 7, 12});
    QSignalSpy reset(model, &NodeElementModel::sigResetNodeElement);
    QSignalSpy changed(model, &NodeElementModel::sigCheckedChanged);
    QSignalSpy leaf(model, &NodeElementModel::sigAllCheckedLeaf);
    manager->load(77, grouping({{100, 1, "A", {5, 9}}, {200, 2, "", {7}}}));
    EXPECT_EQ(manager->animationId(), 77u);
    EXPECT_EQ(treeText(*model), QStringLiteral("A[5] 默认分组[7 12]")) << "9 is gone, 12 joins the default group";
    EXPECT_EQ(model->findItem(5)->index(), model->index(0, 0, model->index(0, 0))) << "stored rows are in the model";
    // One letter per item: two groups and three elements give five.
    EXPECT_EQ(checkText(*model), QStringLiteral("ccccc")) << "every element starts ticked";
    EXPECT_EQ(reset.count(), 2) << "once emptied, once filled";
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(leaf.count(), 1);
    EXPECT_EQ(leaf.at(0).at(0).value<QSet<UINT64>>(), (QSet<UINT64>{100, 200, 5, 7, 12}))
        << "a listener hears of every ticked item, groups too";
    EXPECT_EQ(manager->elementName(12), QStringLiteral("构件#12"));
    EXPECT_EQ(manager->elementName(100), QStringLiteral("A"));
    EXPECT_EQ(manager->elementName(9), QString());

    Json::Value saved(Json::objectValue);
    manager->saveGrouping(saved);
    const Json::Value &rows = saved["ELEMENT_GROUPING"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"].asString(), "A");
    EXPECT_FALSE(rows[1].isMember("name")) << "the default group has no user text";
    EXPECT_EQ(rows[1]["type"].asInt(), 2);
    EXPECT_EQ(rows[1]["children"].size(), 2u);
    // A row without a type is read back as an element, so elements are saved without one.
    EXPECT_FALSE(rows[1]["children"][1].isMember("type"));
}

TEST_F(ElementManagerTest, MissingDefaultGroupDuplicatesAndBadDocuments)
{
    // With no stored default group one is made in front and takes 4 and 8, which no group names.
    // Element 3 stays at its first place in A; the second row in A and the one in B go, which
    // leaves B empty.
    setDocumentElements({3, 4, 8});
    // No default group; element 3 stored twice.
    manager->load(1, grouping({{100, 1, "A", {3, 3}}, {101, 1, "B", {3}}}));
    EXPECT_EQ(treeText(*model), QStringLiteral("默认分组[4 8] A[3] B[]")) << "each element once, empty groups kept";

    Json::Value notAnObject("text");
    for (const Json::Value &document : {Json::Value(), notAnObject, grouping({})}) {
        manager->load(2, document);
        EXPECT_EQ(treeText(*model), QStringLiteral("默认分组[3 4 8]"));
    }
    Json::Value wrongType(Json::objectValue);
    wrongType["ELEMENT_GROUPING"] = 5;
    manager->load(3, wrongType);
    EXPECT_EQ(treeText(*model), QStringLiteral("默认分组[3 4 8]"));
}

// "D[8] 100[110[6] 7]": ids with their rows; D is the default group.
QString nestedText(const QStandardItem *parent)
{
    QStringList rows;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem *item = parent->child(row);
        QString text = nodeElementItemKind(item) == NodeElementKindDefaultGroup ? QStringLiteral("D")
                                                                                : QString::number(nodeElementItemId(item));
        // An item without rows gets no brackets, so an empty group reads "100" here where treeText
        // would write "B[]".
        if (item->rowCount() > 0)
            text += QLatin1Char('[') + nestedText(item) + QLatin1Char(']');
        rows << text;
    }
    return rows.join(QLatin1Char(' '));
}

TEST_F(ElementManagerTest, StoredRowsKeepTheFirstPlaceOfAnElement)
{
    struct Case
    {
        const char *what;
        const char *grouping;
        const char *tree;
    };
    // All cases run against elements 5, 6, 7 and 8, so an id that the rows leave out turns up in
    // D. D comes first unless the rows hold a default group, which keeps its own place. In the
    // first case 5 is stored under 100/110 and under 200; the second place is one level higher and
    // wins. In the fourth, row 99 is no element of the document and goes with everything below it,
    // group 110 included; 6 then counts as missing and lands in D.
    const Case cases[] = {
        {"the shallower place wins, as the tree is searched",
         R"([{"id":100,"type":1,"children":[{"id":110,"type":1,"children":[{"id":5},{"id":6}]},{"id":7}]},
             {"id":200,"type":1,"children":[{"id":5}]}])",
         "D[8] 100[110[6] 7] 200[5]"},
        {"in one level the earlier group wins",
         R"([{"id":100,"type":1,"children":[{"id":6}]},{"id":200,"type":2,"children":[{"id":6},{"id":5}]}])",
         "100[6] D[5 7 8]"},
        {"groups of one id are all kept", R"([{"id":100,"type":1},{"id":100,"type":1,"children":[{"id":5}]}])",
         "D[6 7 8] 100 100[5]"},
        {"a gone element's rows still find their place",
         R"([{"id":100,"type":1,"children":[{"id":99,"children":[{"id":6},{"id":110,"type":1}]}]}])",
         "D[5 6 7 8] 100"},
        {"elements outside groups and odd entries",
         R"([{"id":7,"children":[{"id":8}]},"text",{"id":5,"name":"构件#5"},{"id":5}])", "D[6] 7[8] 5"},
    };
    setDocumentElements({5, 6, 7, 8});
    for (const Case &c : cases) {
        Json::Value rows;
        std::string errors;
        const std::string text(c.grouping);
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &rows, &errors)) << c.what;
        Json::Value document(Json::objectValue);
        document["ELEMENT_GROUPING"] = rows;
        // There is no clear between the cases, so each load must also replace the tree of the case
        // before.
        manager->load(1, document);
        EXPECT_EQ(nestedText(model->invisibleRootItem()), QString::fromUtf8(c.tree)) << c.what;
        const QString states = checkText(*model);
        EXPECT_EQ(states.count(QLatin1Char('c')), states.size()) << c.what << ": every item starts ticked";
    }
}

TEST_F(ElementManagerTest, NoSceneNodesGiveAnEmptyTree)
{
    // Without elements even the stored group A is not shown, yet the animation id is taken over.
    // Saving the empty tree adds no key to the object.
    clearDocument();
    manager->load(5, grouping({{100, 1, "A", {5}}}));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(manager->animationId(), 5u);
    Json::Value saved(Json::objectValue);
    manager->saveGrouping(saved);
    EXPECT_FALSE(saved.isMember("ELEMENT_GROUPING"));
    manager->clear();
    EXPECT_EQ(manager->animationId(), 0u);
}

TEST_F(ElementManagerTest, GroupingTextRoundTrip)
{
    setDocumentElements({5, 7});
    manager->load(9, grouping({{100, 1, "楼梯", {7}}}));
    Json::Value saved(Json::objectValue);
    manager->saveGrouping(saved);
    const QString text = NodeElementGrouping::encode(saved);
    Json::Value read;
    ASSERT_EQ(NodeElementGrouping::decode(text, read), NodeElementGrouping::ReadStatus::Read);
    // Compared as text because jsoncpp's == tells signed from unsigned numbers, and a small id
    // that was parsed comes back signed.
    Json::StreamWriterBuilder writer;
    EXPECT_EQ(Json::writeString(writer, read), Json::writeString(writer, saved));

    const QString junk[] = {QStringLiteral("not base64 ***"), QStringLiteral("AAAA"),
                            QString::fromLatin1(QByteArray("{\"a\":1}").toBase64()), QStringLiteral("中文")};
    for (const QString &bad : junk) {
        // Starts as an object, so the null check below proves that a failed decode resets its
        // output.
        Json::Value out(Json::objectValue);
        EXPECT_EQ(NodeElementGrouping::decode(bad, out), NodeElementGrouping::ReadStatus::Unreadable)
            << bad.toStdString();
        EXPECT_TRUE(out.isNull());
    }
    Json::Value none;
    EXPECT_EQ(NodeElementGrouping::decode(QStringLiteral("  "), none), NodeElementGrouping::ReadStatus::Empty);
}

} // namespace
