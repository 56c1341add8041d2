#pragma once
// The relation dialog on a template project: a building with floors, a
// site file, flow segments, systems and elements with viewer nodes.
#include "RelationFixture.h"

#include <EdoNode.h>
#include <EdoPropertyView.h>
#include <ModelRelateDlg.h>

#include <QString>
#include <memory>
#include <vector>

// Records what the dialog hands to the property panel.
class RecordingPropertyView : public EdoPropertyView
{
public:
    void showEdoById(quint64 edoId, bool) override { calls << QStringLiteral("id:%1").arg(edoId); }
    void showEdo(Edo *edo, bool) override { calls << QStringLiteral("edo:%1").arg(edo ? edo->ID() : 0); }
    QStringList calls;
};

class RelateDialogFixture : public RelationFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Buildings B1 (order 2) and B2 (order 1), floors 1F/2F of B1 and 1F
    // of B2, site file S (order 0) with one site; segment group G with
    // segments A and B and an empty group E; element types 1001 and 2001.
    void addBuildingData();
    // Opens the dialog (withSites) and files a node for every element.
    ModelRelateDlg *openDialog(bool withSites = true);
    EdoNode *nodeOf(Edo *edo);
    void select(std::initializer_list<Edo *> edos);
    // Top-level texts of a tree, in order.
    static QStringList topTexts(const class QTreeWidget *tree);

    quint64 b1 = 0, b2 = 0, f1 = 0, f2 = 0, f3 = 0, siteFile = 0, site = 0;
    quint64 groupG = 0, groupE = 0, segA = 0, segB = 0;
    std::vector<vgx::CRefPtr<EdoNode>> m_nodes;
    std::unique_ptr<ModelRelateDlg> dlg;
    RecordingPropertyView property;
};
