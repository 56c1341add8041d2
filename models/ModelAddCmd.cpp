/*
 * Turns a pick in the model library into placed copies. slotAddModel prepares the viewer's group
 * node as a preview, OnMouseMove writes its transform, and a click that completes the placement
 * makes place store that same transform in a record and load a node from it. m_state links mouse
 * moves and clicks: without rotation it stays 0, with rotation it goes 0, 1, 2 and back to 0.
 * Cancelling hides the preview but leaves the command running; only closing the library ends it.
 */
#include "ModelAddCmd.h"

#include "CRubberSymbol.h"
#include "ModelCommandMath.h"
#include "ModelLibraryDlg.h"
#include "MoveHandlerNodeFilter.h"
#include "PlacedModelNode.h"
#include "SimModelViewer.h"

#include <Edo.h>
#include <EdoNode.h>
#include <Matrix4Text.h>
#include <MirelProject.h>
#include <SelectionSet.h>
#include <ValueHelpers.h>
#include <ViewerMenuLock.h>

#include <vgx/CCommandManager.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QTimer>

using vgx::CMatrix4f;
using vgx::CVec3f;

ModelAddCmd::ModelAddCmd() : m_filter(new MoveHandlerNodeFilter)
{
    ViewerMenuLock::m_lock = 1;
}

ModelAddCmd::~ModelAddCmd()
{
    // The preview node comes from the viewer, so it is put back to identity and hidden, not left
    // where the mouse last took it.
    if (m_preview) {
        m_preview->SetTransform(CMatrix4f());
        m_preview->SetVisible(false);
    }
    if (m_rubberBand && m_rubberBand->GetParent())
        m_rubberBand->SetParent(nullptr);
    // Cleared only while it still holds the value this command set; another value is left alone.
    if (ViewerMenuLock::m_lock == 1)
        ViewerMenuLock::m_lock = 0;
    delete m_library.data();
    if (m_owner)
        m_owner->onModelsAdded(m_placed);
}

bool ModelAddCmd::Initial(int mode, void *context)
{
    // The cast is unchecked: the caller must pass a pointer that was a ModelRelateOwner pointer
    // when it became void.
    m_owner = static_cast<ModelRelateOwner *>(context);
    m_viewer = m_owner ? m_owner->modelViewer() : nullptr;
    m_placed = 0;
    return UICommand::Initial(mode, context);
}

int ModelAddCmd::OnExecuting()
{
    UICommand::OnExecuting();
    // May run more than once: the library is created and connected only when there is none, so the
    // slots are not connected twice. Later calls just show it again if it was hidden.
    if (!m_library && m_viewer) {
        m_viewer->getSelectionSet()->Clear(true);
        m_library = new ModelLibraryDlg(m_viewer->parentWidget());
        connect(m_library.data(), &ModelLibraryDlg::sigAddModel, this, &ModelAddCmd::slotAddModel);
        connect(m_library.data(), &QDialog::rejected, this, &ModelAddCmd::slotFinish);
    }
    if (m_library && !m_library->isVisible())
        m_library->show();
    return vgx::CMD_CONTINUE;
}

int ModelAddCmd::OnDeactivate(bool active)
{
    return UICommand::OnDeactivate(active);
}

void ModelAddCmd::slotAddModel(quint64 modelFileId, quint64 uniqueId, const QString &name, bool needRotate)
{
    (void)modelFileId;
    m_modelId = uniqueId;
    m_modelName = name;
    m_rotate = needRotate;
    m_preview = m_viewer ? m_viewer->modelFileGroupNode(uniqueId) : nullptr;
    if (!m_preview)
        return;
    // The transform is reset before the box is measured, because m_base must be in the model's
    // untransformed coordinates: OnMouseMove subtracts it from the target point.
    m_preview->SetTransform(CMatrix4f());
    m_preview->SetVisible(true);
    const vgx::CBox3f box = m_preview->GetBoundingBox();
    m_base = ModelCommandMath::bottomCentre(box.Min(), box.Max());
    m_state = 0;
    // The preview shows this viewer's own copy of the model: marking its
    // nodes keeps picks from landing on the preview itself.
    GlobalUtils::setTempNodeTypeRecursive(m_preview.get(), 1);
    GlobalUtils::setTempNodeTypeRecursive(m_preview->GetSource(), 1);
}

bool ModelAddCmd::screenToPlane(int x, int y, const CVec3f &planePoint, CVec3f &out) const
{
    return ModelCommandMath::screenToPlane(m_viewer ? m_viewer->viewer() : nullptr, x, y, planePoint, out);
}

int ModelAddCmd::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    if (!m_preview || !m_viewer)
        return vgx::CMD_CONTINUE;
    if (m_rotate && m_state == 1) {
        if (!m_rubberBand) {
            m_rubberBand = new CRubberSymbol;
            m_rubberBand->SetTempNodeType(1);
            if (vgx::CScene *scene = m_viewer->viewer()->Scene())
                scene->GetRootNode()->AddChild(m_rubberBand.get());
        }
        m_rubberBand->SetVisible(true);
        CVec3f p;
        if (!screenToPlane(event.X, event.Y, m_anchor, p))
            p = CVec3f();
        m_rubberBand->setLine(m_anchor, p, true, vgx::CColor::White);
        // The last angle goes in so that the model does not snap back when the mouse returns to
        // the anchor.
        m_angle = ModelCommandMath::turnAngle(m_anchor, p, m_angle);
        const CMatrix4f r = ModelCommandMath::rotationAbout(m_base, m_angle);
        const CMatrix4f t = CMatrix4f::Translation(m_current - m_base);
        // Turns about m_base first, then carries m_base to m_current, so the base stays on the
        // clicked point at any angle. With base (2, 0, 0), target (10, 5, 0) and a quarter turn,
        // (3, 0, 0) goes to (2, 1, 0) and then to (10, 6, 0).
        m_preview->SetTransform(r * t);
    } else {
        const std::vector<vgx::RaySceneQueryResult> hits =
            m_viewer->viewer()->PickObjectEX(event.X, event.Y, true, 1, m_filter.get(), 1, nullptr);
        if (!hits.empty()) {
            m_current = hits.front().point;
        } else {
            // With nothing under the mouse the plane through the origin, z = 0, is used. If that
            // fails too, m_current keeps its last value and the preview stays put.
            CVec3f p;
            if (screenToPlane(event.X, event.Y, CVec3f(), p))
                m_current = p;
        }
        // Puts the bottom centre on the target: base (2, 3, 1) and target (10, 10, 0) give a shift
        // of (8, 7, -1).
        m_preview->SetTransform(CMatrix4f::Translation(m_current - m_base));
    }
    m_viewer->setDirty();
    return vgx::CMD_CONTINUE;
}

int ModelAddCmd::LeftMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    // After a cancel m_preview is still set but hidden, so clicks place nothing until a model is
    // picked again.
    if (!m_preview || !m_preview->IsVisible())
        return vgx::CMD_CONTINUE;
    if (m_rotate) {
        // The first click only fixes the anchor. From then on mouse moves take the turning branch,
        // which leaves m_current alone, so the second click places the model at the first click's
        // point.
        if (m_state == 0) {
            m_anchor = m_current;
            m_state = 1;
            return vgx::CMD_CONTINUE;
        }
        m_state = 2;
    }
    place();
    return vgx::CMD_CONTINUE;
}

void ModelAddCmd::place()
{
    if (m_rubberBand)
        m_rubberBand->SetVisible(false);
    // Reset ahead of the early returns, so the next click starts a new placement even when nothing
    // could be stored. The preview stays visible, ready for another copy.
    m_state = 0;
    QVTTable table = MirelProject::instance()->table(QStringLiteral("max3d_edo"));
    if (table.isNull() || !m_viewer)
        return;
    const CMatrix4f matrix = m_preview->GetTransform() ? *m_preview->GetTransform() : CMatrix4f();
    QVTRecord record = table.newRecord();
    record.setAsUInt64(QStringLiteral("max3d_file_id"), m_modelId);
    record.setAsString(QStringLiteral("transformation"), QString::fromLatin1(formatMatrix4Text(matrix.Data())));
    record.setAsString(QStringLiteral("name"), m_modelName);
    table.append(record);

    EdoNode *node = loadPlacedModelNode(m_viewer, record);
    if (!node)
        return;
    node->SetTransform(matrix);
    Edo *edo = node->getEdo();
    if (IGraphicObject *graphic = edo ? edo->getGraphicObject() : nullptr)
        graphic->SetTransformation(vgx::CMatrix4d(matrix));
    if (m_owner && edo)
        m_owner->relatedEdos().insert(edo->id(), edo);
    m_viewer->setDirty();
    // Reached only when the node was loaded, so the total reported to the owner leaves out copies
    // that could not be shown.
    ++m_placed;
}

int ModelAddCmd::cancelPlacement()
{
    if (m_rubberBand)
        m_rubberBand->SetVisible(false);
    if (m_preview) {
        m_preview->SetTransform(CMatrix4f());
        m_preview->SetVisible(false);
        if (m_library)
            m_library->setVisible(true);
        if (m_viewer)
            m_viewer->setDirty();
        m_state = 0;
    }
    return vgx::CMD_CONTINUE;
}

int ModelAddCmd::RightMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    return cancelPlacement();
}

int ModelAddCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Esc is consumed here and does not reach the base class.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        return cancelPlacement();
    return UICommand::OnKeyEvent(event);
}

void ModelAddCmd::slotFinish()
{
    // The library emits this from its own handlers; ending the command
    // deletes the library, so it happens once those have returned.
    QTimer::singleShot(0, this, [this] {
        // By the time the timer fires another command may be active, and that one must not be
        // removed. With this as the context object, Qt drops the call if the command is already
        // destroyed.
        if (m_viewer && m_viewer->commandManager()->GetActiveCommand() == this)
            m_viewer->commandManager()->RemoveActiveCommand(vgx::CMD_FINISHED);
    });
}

ModelLibraryDlg *ModelAddCmd::library() const
{
    return m_library.data();
}
