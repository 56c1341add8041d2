/*
 * Builds the template project in the database tables first, then opens the dialog on it, so that
 * the tests find floors, segments and elements already loaded. The viewer gets one node per
 * element, created on demand and kept alive by the fixture. Tests select through these nodes and
 * read tree texts back.
 */
#include "RelateDialogFixture.h"

#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <SelectionSet.h>
#include <SimModelViewer.h>

#include <QTreeWidget>

void RelateDialogFixture::SetUp()
{
    RelationFixture::SetUp();
    addSpecialty(2, QStringLiteral("安装"));
    addElementType(11, 1, QStringLiteral("墙"), 1001);
    addElementType(12, 2, QStringLiteral("管道"), 2001);
    addBuildingData();
}

void RelateDialogFixture::TearDown()
{
    // The viewer's node table is filled with plain pointers while m_nodes holds the references, so
    // the dialog goes first and the nodes after it.
    dlg.reset();
    m_nodes.clear();
    RelationFixture::TearDown();
}

void RelateDialogFixture::addBuildingData()
{
    // Names and orders run opposite ways: B1 has order 2 and B2 order 1, so a tree sorted by name
    // fails the order checks. Segments A and B do the same.
    b1 = building(QStringLiteral("B1"), 2);
    b2 = building(QStringLiteral("B2"), 1);
    f1 = floor(b1, QStringLiteral("1F"), 1);
    f2 = floor(b1, QStringLiteral("2F"), 2);
    f3 = floor(b2, QStringLiteral("1F"), 1);
    siteFile = appendRow(table(QStringLiteral("site_file")), {{QStringLiteral("name"), QStringLiteral("S")},
                                                               {QStringLiteral("order_no"), 0}})
                   .id64();
    // Sites serve as floor ids: one apart from the floors'.
    QVTRecord s = table(QStringLiteral("site")).newRecord();
    s.setID64(9001);
    s.setAsUInt64(QStringLiteral("site_file_id"), siteFile);
    s.setAsString(QStringLiteral("name"), QStringLiteral("场地"));
    table(QStringLiteral("site")).append(s);
    site = s.id64();
    groupG = segmentGroup(QStringLiteral("G"), 1);
    segA = segment(groupG, QStringLiteral("A"), 2);
    segB = segment(groupG, QStringLiteral("B"), 1);
    groupE = segmentGroup(QStringLiteral("E"), 2);
    for (quint64 f : {f1, f2, f3})
        for (qint64 type : {1001, 2001}) {
            QVTRecord r = table(QStringLiteral("floor_element_type")).newRecord();
            r.setAsUInt64(QStringLiteral("floor_id"), f);
            r.setAsInt64(QStringLiteral("element_type_id"), type);
            table(QStringLiteral("floor_element_type")).append(r);
        }
}

ModelRelateDlg *RelateDialogFixture::openDialog(bool withSites)
{
    dlg = std::make_unique<ModelRelateDlg>(nullptr, withSites);
    dlg->setPropertyPanel(nullptr, &property);
    EdoManager *manager = MirelEdoManager::instance();
    // Elements created after this loop have no node until nodeOf is called for them.
    for (auto floor = manager->getAllEdo().cbegin(); floor != manager->getAllEdo().cend(); ++floor)
        for (Edo *edo : floor.value())
            nodeOf(edo);
    return dlg.get();
}

EdoNode *RelateDialogFixture::nodeOf(Edo *edo)
{
    auto &table = dlg->modelViewer()->getAllEdoNode();
    // value() leaves the table unchanged on a miss; the operator[] further down creates the
    // floor's entry when it is absent. A second call for the same element returns the node filed
    // by the first.
    if (EdoNode *node = table.value(edo->floorID()).value(edo->ID()))
        return node;
    vgx::CRefPtr<EdoNode> node(new EdoNode(edo));
    node->Tag().SetObjID(edo->ID());
    m_nodes.push_back(node);
    table[edo->floorID()][edo->ID()] = node.get();
    return node.get();
}

void RelateDialogFixture::select(std::initializer_list<Edo *> edos)
{
    SelectionSet *selection = dlg->modelViewer()->getSelectionSet();
    selection->Clear(false);
    for (Edo *edo : edos)
        selection->AddNode(nodeOf(edo), false);
}

QStringList RelateDialogFixture::topTexts(const QTreeWidget *tree)
{
    QStringList out;
    // Top level only: children such as floors or segments are not listed.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}
