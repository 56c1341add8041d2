/*
 * Edits a selection by way of a snapshot. Initial takes the owner and its view, OnExecuting
 * records the selected nodes, their transformations and the pivot, and the derived commands then
 * call applyToSelection on mouse moves. A left click writes the nodes' current transformations to
 * the project table, while Esc goes back to the snapshot. Initial has to come before OnExecuting:
 * without a viewer no node is recorded and the later loops have nothing to run over.
 */
#include "ModelEditCmd.h"

#include "CRubberSymbol.h"
#include "ModelCommandMath.h"
#include "SimModelViewer.h"

#include <Edo.h>
#include <EdoNode.h>
#include <Matrix4Text.h>
#include <MirelProject.h>
#include <SelectionSet.h>
#include <ValueHelpers.h>

#include <vgx/CScene.h>
#include <vgx/CViewer.h>

using vgx::CMatrix4f;
using vgx::CVec3f;

// Takes the temporary mark off however the command ended. m_nodes holds plain pointers, so the
// nodes must still exist here.
ModelEditCmd::~ModelEditCmd()
{
    for (EdoNode *node : qAsConst(m_nodes))
        GlobalUtils::setTempNodeTypeRecursive(node, 0);
}

bool ModelEditCmd::Initial(int mode, void *context)
{
    // The void pointer must have been made from a ModelRelateOwner pointer; one made from the
    // dialog's own type could hold another address under multiple inheritance.
    m_owner = static_cast<ModelRelateOwner *>(context);
    m_viewer = m_owner ? m_owner->modelViewer() : nullptr;
    return UICommand::Initial(mode, context);
}

int ModelEditCmd::OnExecuting()
{
    if (m_viewer) {
        SelectionSet *selection = m_viewer->getSelectionSet();
        m_nodes = selection->GetAllSelectedNodes();
        const vgx::CBox3f box = selection->GetSelectNodesBox();
        for (EdoNode *node : qAsConst(m_nodes))
            GlobalUtils::setTempNodeTypeRecursive(node, 1);
        if (box.IsValid())
            m_pivot = ModelCommandMath::bottomCentre(box.Min(), box.Max());
        for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
            // A node without a transformation is remembered with a default matrix, so restoring
            // sets that matrix rather than none.
            const CMatrix4f *m = it.value()->GetTransform();
            m_remembered.insert(it.key(), m ? *m : CMatrix4f());
        }
    }
    UICommand::OnExecuting();
    return vgx::CMD_CONTINUE;
}

int ModelEditCmd::OnDeactivate(bool active)
{
    return UICommand::OnDeactivate(active);
}

// Starts from the remembered transformation, not the current one, so mouse moves do not add up:
// offsets of 5 and then 8 leave a node at 8, not 13.
void ModelEditCmd::applyToSelection(const CMatrix4f &m)
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        it.value()->SetTransform(m_remembered.value(it.key()) * m);
}

bool ModelEditCmd::screenToPlane(int x, int y, const CVec3f &planePoint, CVec3f &out) const
{
    return ModelCommandMath::screenToPlane(m_viewer ? m_viewer->viewer() : nullptr, x, y, planePoint, out);
}

CVec3f ModelEditCmd::dragRubberBand(const vgx::CMouseEventArgs &event)
{
    // Made on the first drag only; later drags reuse it and show it again after a restore has
    // hidden it.
    if (!m_rubberBand) {
        m_rubberBand = new CRubberSymbol;
        m_rubberBand->SetTempNodeType(1);
        if (vgx::CScene *scene = m_viewer ? m_viewer->viewer()->Scene() : nullptr)
            scene->GetRootNode()->AddChild(m_rubberBand.get());
    }
    m_rubberBand->SetVisible(true);
    CVec3f p;
    if (!screenToPlane(event.X, event.Y, m_pivot, p))
        p = CVec3f();
    m_rubberBand->setLine(m_pivot, p, true, vgx::CColor::White);
    return p;
}

void ModelEditCmd::removeRubberBand()
{
    // The band has no parent if there was no scene to attach it to. m_rubberBand keeps its own
    // reference after the detaching.
    if (m_rubberBand && m_rubberBand->GetParent())
        m_rubberBand->SetParent(nullptr);
}

int ModelEditCmd::LeftMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    QVTTable table = MirelProject::instance()->table(QStringLiteral("max3d_edo"));
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        // The selection's key doubles as the row's id. With no table the record is null for each
        // node and nothing is stored.
        QVTRecord record = table.isNull() ? QVTRecord() : table.findByID64(it.key());
        if (record.isNull())
            continue; // not a placed model: the new placement stays on screen only
        // Read back from the node, so the row gets exactly what is on screen; the graphic object
        // receives the same placement in double precision.
        const CMatrix4f m = it.value()->GetTransform() ? *it.value()->GetTransform() : CMatrix4f();
        record.setAsString(QStringLiteral("transformation"), QString::fromLatin1(formatMatrix4Text(m.Data())));
        if (Edo *edo = it.value()->getEdo())
            if (IGraphicObject *graphic = edo->getGraphicObject())
                graphic->SetTransformation(vgx::CMatrix4d(m));
    }
    if (m_owner)
        m_owner->setModified(true);
    afterStore();
    return vgx::CMD_FINISHED;
}

void ModelEditCmd::restoreTransforms()
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        it.value()->SetTransform(m_remembered.value(it.key()));
    if (m_viewer)
        m_viewer->setDirty();
}

int ModelEditCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27) {
        // A virtual call, so the rotate and scale commands hide their rubber band as well.
        restoreTransforms();
        return vgx::CMD_CANCELLED;
    }
    return UICommand::OnKeyEvent(event);
}
