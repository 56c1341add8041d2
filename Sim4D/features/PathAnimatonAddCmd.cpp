/*
 * Lets the user build a path animation in the viewport and writes it when the dialog is accepted.
 * OnExecuting creates the dialog, loads a stored row and adds a path and an arrow symbol to the
 * scene; three of the dialog's signals then hide it and switch on picking, path editing or
 * direction setting. OnMouseEvent acts on these flags, and a right release opens the menu whose
 * return action leads back to the dialog. m_points and m_direction hold the fixed state, while
 * mouse moves only redraw previews. slotFinish saves both and ends the command.
 */
#include "PathAnimatonAddCmd.h"

#include "FeatureKeyFrame.h"
#include "PathAnimatonAddDlg.h"

#include <MessageBoxes.h>
#include <MirelProject.h>
#include <PathSymbol.h>
#include <SelectionSet.h>
#include <ViewerBase.h>
#include <vgx/CBox3.h>
#include <vgx/CColor.h>
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
const float kPi = 3.1415926f;

// %g keeps six significant digits, so 12345.678 is stored as 12345.7.
QString number(float v)
{
    return QString::asprintf("%g", double(v));
}
} // namespace

PathAnimatonAddCmd::PathAnimatonAddCmd()
{
    m_menu = new QMenu;
    m_returnAction = new QAction(QStringLiteral("返回编辑界面"), m_menu);
    m_delPrePtAction = new QAction(QStringLiteral("删除前一点"), m_menu);
    m_modelPosAction = new QAction(QStringLiteral("取模型位置"), m_menu);
    m_menu->addAction(m_returnAction);
    // The actions are not checkable, so Qt does not emit toggled for them on a click. OnMouseEvent
    // emits it by hand for the chosen action, which also makes a choice through menuChooser take
    // the same path.
    connect(m_returnAction, &QAction::toggled, this, &PathAnimatonAddCmd::slotReturnPanel);
    connect(m_delPrePtAction, &QAction::toggled, this, &PathAnimatonAddCmd::slotDelPrePt);
    connect(m_modelPosAction, &QAction::toggled, this, &PathAnimatonAddCmd::slotModelPos);
}

PathAnimatonAddCmd::~PathAnimatonAddCmd()
{
    if (ViewerBase *viewer = m_context.viewer()) {
        viewer->getSelectionSet()->Clear(true);
        // A symbol has a parent only if OnExecuting found a scene to add it to.
        for (PathSymbol *symbol : {m_pathSymbol.get(), m_arrowSymbol.get()})
            if (symbol && symbol->GetParent())
                symbol->GetParent()->RemoveChild(symbol);
        viewer->setDirty();
    }
    // The command is deleted from slotFinish, which runs inside the dialog's accepted or rejected
    // signal. The dialog must outlive that emission, hence deleteLater instead of delete.
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    // The actions are children of the menu and go with it, even those removePathActions has taken
    // out of its list.
    delete m_menu;
}

QString PathAnimatonAddCmd::vectorText(const vgx::CVec3f &v)
{
    return number(v.x) + QLatin1Char(' ') + number(v.y) + QLatin1Char(' ') + number(v.z);
}

QString PathAnimatonAddCmd::pointsText(const std::vector<vgx::CVec3f> &points)
{
    if (points.size() < 2)
        return QString();
    QStringList parts;
    for (const vgx::CVec3f &p : points)
        parts << vectorText(p);
    return parts.join(QLatin1Char(','));
}

bool PathAnimatonAddCmd::vectorFromText(const QString &text, vgx::CVec3f &v)
{
    // Two spaces in a row make an empty piece, so "1 2  3" counts four pieces and is refused. A
    // piece that is not a number is read as 0.
    const QStringList pieces = text.split(QLatin1Char(' '));
    if (pieces.size() != 3)
        return false;
    v = vgx::CVec3f(pieces[0].toFloat(), pieces[1].toFloat(), pieces[2].toFloat());
    return true;
}

std::vector<vgx::CVec3f> PathAnimatonAddCmd::pointsFromText(const QString &text)
{
    std::vector<vgx::CVec3f> out;
    if (text.isEmpty())
        return out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        vgx::CVec3f p;
        if (vectorFromText(part, p))
            out.push_back(p);
    }
    return out;
}

int PathAnimatonAddCmd::angleOf(const vgx::CVec3f &direction)
{
    const float length = direction.Length();
    if (!(length > 0.0f))
        return 0;
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    const float cosine = std::max(-1.0f, std::min(1.0f, direction.x / length));
    float a = std::acos(cosine);
    // acos covers only 0 to 180 degrees, so the sign of y picks the side: (0, -1, 0) gives 90 and
    // becomes -90.
    if (direction.y < 0)
        a = -a;
    return int(std::lround(double(a * 180.0f / kPi)));
}

vgx::CVec3f PathAnimatonAddCmd::groundDirection(const vgx::CVec3f &from, const vgx::CVec3f &to)
{
    // From (1, 1, 5) to (4, 5, 9) the difference flattens to (3, 4, 0) with length 5, which gives
    // (0.6, 0.8, 0).
    vgx::CVec3f d = to - from;
    d.z = 0;
    const float length = d.Length();
    return length < 1.1920929e-7f ? vgx::CVec3f(0, 0, 0) : d * (1.0f / length);
}

bool PathAnimatonAddCmd::Initial(int mode, void *context)
{
    // OnExecuting and the slots take the viewer and the id of the edited row from m_context, so
    // this has to happen before them.
    m_context.initial(context);
    return SelectCommand::Initial(mode, context);
}

void PathAnimatonAddCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
}

int PathAnimatonAddCmd::OnDeactivate(bool active)
{
    return SelectCommand::OnDeactivate(active);
}

int PathAnimatonAddCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    ViewerBase *viewer = m_context.viewer();
    // The setup runs once; a repeated call only shows the dialog again and keeps the points and
    // the direction.
    if (!m_dialog) {
        if (viewer)
            viewer->getSelectionSet()->Clear(true);
        m_dialog = new PathAnimatonAddDlg;
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->init(m_context.featureAnimationId());
        // Id 0 means a new animation: there is no row to load, and the path starts empty.
        if (m_context.featureAnimationId() != 0) {
            m_context.highlightStoredEdos();
            if (viewer)
                m_dialog->setEdoList(viewer->getSelectionSet()->GetAllSelectedNodes());
            const QVTRecord &row = m_dialog->editedRow();
            if (!row.isNull()) {
                const Json::Value content = FeatureKeyFrame::content(row.asString(QStringLiteral("key_frame")));
                if (content.isObject()) {
                    auto text = [&content](const char *name) {
                        return QString::fromStdString(content[name].isString() ? content[name].asString() : "");
                    };
                    m_points = pointsFromText(text("pts"));
                    // Text without three pieces leaves m_direction at its default (1, 0, 0).
                    vectorFromText(text("dir"), m_direction);
                }
            }
        }
        m_dialog->setPathPoints(m_points);
        m_pathSymbol = new PathSymbol;
        m_arrowSymbol = new PathSymbol;
        if (viewer && Viewer() && Viewer()->Scene()) {
            Viewer()->Scene()->GetRootNode()->AddChild(m_pathSymbol.get());
            Viewer()->Scene()->GetRootNode()->AddChild(m_arrowSymbol.get());
        }
        drawPath(m_points);
        m_pathSymbol->SetVisible(true);
        updateDirectionArrow(m_direction);
        // Both ways of closing end in slotFinish, which tells them apart by the dialog's result.
        // The connections come after the initial fill, so loading cannot trigger a slot.
        connect(m_dialog, &QDialog::accepted, this, &PathAnimatonAddCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &PathAnimatonAddCmd::slotFinish);
        connect(m_dialog, &PathAnimatonAddDlg::sigSelEdo, this, &PathAnimatonAddCmd::slotSelEdo);
        connect(m_dialog, &PathAnimatonAddDlg::sigEditPath, this, &PathAnimatonAddCmd::slotEditPath);
        connect(m_dialog, &PathAnimatonAddDlg::sigSetDir, this, &PathAnimatonAddCmd::slotSetDir);
        connect(m_dialog, &PathAnimatonAddDlg::sigSetAngle, this, &PathAnimatonAddCmd::slotSetAngle);
        connect(m_dialog, &PathAnimatonAddDlg::sigSetPath, this, &PathAnimatonAddCmd::slotSetPath);
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

bool PathAnimatonAddCmd::hasSelection() const
{
    ViewerBase *viewer = m_context.viewer();
    return viewer && viewer->getSelectionSet()->Count() > 0;
}

bool PathAnimatonAddCmd::selectionBox(vgx::CVec3f &min, vgx::CVec3f &max) const
{
    ViewerBase *viewer = m_context.viewer();
    if (!viewer || viewer->getSelectionSet()->Count() == 0)
        return false;
    const vgx::CBox3f box = viewer->getSelectionSet()->GetSelectNodesBox();
    if (!box.IsValid())
        return false;
    min = box.Min();
    max = box.Max();
    return true;
}

void PathAnimatonAddCmd::markDirty() const
{
    if (ViewerBase *viewer = m_context.viewer())
        viewer->setDirty();
}

void PathAnimatonAddCmd::drawPath(const std::vector<vgx::CVec3f> &points)
{
    if (m_pathSymbol)
        m_pathSymbol->Update(points, vgx::CColor::Red);
}

// Shows a direction as angle text and arrow without storing it, so it serves mouse previews as
// well; m_direction is left to the callers.
void PathAnimatonAddCmd::updateDirectionArrow(const vgx::CVec3f &direction)
{
    if (m_dialog)
        m_dialog->setAngleText(angleOf(direction));
    m_arrow.clear();
    vgx::CVec3f min, max;
    if (selectionBox(min, max)) {
        // The arrow starts at the centre of the selection and is half as long as the box's x and y
        // extents together. A box from (0, 0, 0) to (4, 2, 1) with direction (1, 0, 0) gives an
        // arrow from (2, 1, 0.5) to (5, 1, 0.5). Without a selection the arrow stays empty.
        const vgx::CVec3f centre = (min + max) * 0.5f;
        const float size = (max.y - min.y) + (max.x - min.x);
        m_arrow = {centre, centre + direction * (size * 0.5f)};
    }
    if (m_arrowSymbol) {
        m_arrowSymbol->Update(m_arrow, vgx::CColor::Yellow);
        m_arrowSymbol->SetVisible(true);
    }
    markDirty();
}

// removeAction neither deletes an action nor minds one that is not in the menu, so this can be
// called in any mode and slotEditPath can insert the actions again.
void PathAnimatonAddCmd::removePathActions()
{
    m_menu->removeAction(m_delPrePtAction);
    m_menu->removeAction(m_modelPosAction);
}

void PathAnimatonAddCmd::slotSelEdo()
{
    removePathActions();
    m_picking = true;
    if (m_dialog)
        m_dialog->hide();
}

void PathAnimatonAddCmd::slotEditPath()
{
    if (!hasSelection()) {
        showInformation(QStringLiteral("请先选择图元!"), m_dialog);
        return;
    }
    if (m_dialog)
        m_dialog->hide();
    // Each insert goes before the named action, so the menu reads model position, delete previous
    // point, return.
    m_menu->insertAction(m_returnAction, m_delPrePtAction);
    m_menu->insertAction(m_delPrePtAction, m_modelPosAction);
    m_editingPath = true;
    vgx::CVec3f min, max;
    // An empty path starts at the centre of the selected elements; a loaded or already edited path
    // is kept.
    if (m_points.empty() && selectionBox(min, max))
        m_points.push_back((min + max) * 0.5f);
    drawPath(m_points);
    markDirty();
    m_delPrePtAction->setEnabled(!m_points.empty());
}

void PathAnimatonAddCmd::slotSetDir()
{
    if (!hasSelection()) {
        showInformation(QStringLiteral("请先选择图元!"), m_dialog);
        return;
    }
    if (m_dialog)
        m_dialog->hide();
    removePathActions();
    m_settingDirection = true;
}

void PathAnimatonAddCmd::slotReturnPanel()
{
    m_editingPath = false;
    // The selection may have changed, so the arrow is moved to its new centre and the dialog's
    // element list is filled again.
    if (m_picking) {
        m_picking = false;
        updateDirectionArrow(m_direction);
        if (m_dialog && m_context.viewer())
            m_dialog->setEdoList(m_context.viewer()->getSelectionSet()->GetAllSelectedNodes());
    }
    // Still set when the user returns without a left press: the arrow goes back from the mouse
    // preview to the stored direction.
    if (m_settingDirection) {
        m_settingDirection = false;
        updateDirectionArrow(m_direction);
    }
    if (m_dialog && !m_dialog->isVisible())
        m_dialog->show();
    // Removes the preview segment that ran from the last fixed point to the mouse.
    drawPath(m_points);
    if (m_dialog)
        m_dialog->setPathPoints(m_points);
    removePathActions();
    markDirty();
}

void PathAnimatonAddCmd::slotDelPrePt()
{
    if (!m_points.empty())
        m_points.pop_back();
    drawPath(m_points);
    markDirty();
    m_delPrePtAction->setEnabled(!m_points.empty());
}

void PathAnimatonAddCmd::slotModelPos()
{
    vgx::CVec3f min, max;
    if (!selectionBox(min, max))
        return;
    m_points.push_back((min + max) * 0.5f);
    drawPath(m_points);
    markDirty();
    m_delPrePtAction->setEnabled(!m_points.empty());
}

void PathAnimatonAddCmd::slotSetAngle(int angle)
{
    const float r = float(angle) * kPi / 180.0f;
    m_direction.x = std::cos(r);
    m_direction.y = std::sin(r);
    updateDirectionArrow(m_direction);
    // updateDirectionArrow has just written the angle it derived from the vector, which lies
    // between -180 and 180. This puts the given number back: 190 would otherwise turn into -170 in
    // the field.
    if (m_dialog)
        m_dialog->setAngleText(angle);
}

void PathAnimatonAddCmd::slotSetPath(const QVector<double> &vecHeight)
{
    // The list shows whole millimetres: a row still showing its point's
    // truncated height was not edited, and its point keeps its own height.
    const size_t n = std::min(size_t(vecHeight.size()), m_points.size());
    // A point at 1234.7 is listed as 1234: a returned 1234 leaves 1234.7 alone, while 1300
    // replaces it. Only indexes present in both lists are touched.
    for (size_t i = 0; i < n; ++i)
        if (vecHeight[int(i)] != std::trunc(double(m_points[i].z)))
            m_points[i].z = float(vecHeight[int(i)]);
    drawPath(m_points);
    markDirty();
}

QAction *PathAnimatonAddCmd::execMenu()
{
    if (menuChooser)
        return menuChooser(m_menu);
    return m_menu->exec(QCursor::pos());
}

int PathAnimatonAddCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // Comes before the mode checks, so the menu with the return action can be opened in each mode,
    // picking included.
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        if (QAction *chosen = execMenu())
            emit chosen->toggled(true);
        return 0;
    }
    if (m_picking)
        return SelectCommand::OnMouseEvent(event);
    vgx::CViewer *viewer = Viewer();
    const bool leftPress =
        event.Type() == vgx::CEventArgs::EVT_MOUSE_DOWN && event.Buttons == vgx::CMouseEventArgs::BTN_LEFT;
    if (m_editingPath && viewer) {
        // ScreenToWorld needs a depth; the last point supplies it, and its height is then forced
        // on the new point so that the path stays level until heights are edited in the list.
        const float depth = m_points.empty() ? 0.0f : viewer->WorldToScreen(m_points.back()).z;
        vgx::CVec3f p = viewer->ScreenToWorld(float(event.X), float(event.Y), depth);
        if (!m_points.empty())
            p.z = m_points.back().z;
        if (leftPress) {
            m_points.push_back(p);
            m_delPrePtAction->setEnabled(true);
            drawPath(m_points);
            markDirty();
            return 0;
        }
        // The mouse position is added to a copy only; m_points changes on a left press.
        std::vector<vgx::CVec3f> preview = m_points;
        preview.push_back(p);
        drawPath(preview);
        markDirty();
    }
    if (m_settingDirection && viewer) {
        const float depth = m_arrow.empty() ? 0.0f : viewer->WorldToScreen(m_arrow.front()).z;
        const vgx::CVec3f w = viewer->ScreenToWorld(float(event.X), float(event.Y), depth);
        // The arrow's start serves as the pivot. Without a selection there is no arrow, and the
        // direction falls back to the x axis.
        const vgx::CVec3f d = m_arrow.empty() ? vgx::CVec3f(1, 0, 0) : groundDirection(m_arrow.front(), w);
        if (leftPress && d.SquaredLength() == 0.0f) {
            // A zero direction has no angle: the previous one stays.
            updateDirectionArrow(m_direction);
            m_settingDirection = false;
            return 0;
        }
        updateDirectionArrow(d);
        // Moves only preview the direction; the press stores it and ends the mode, but the dialog
        // comes back only through the menu.
        if (leftPress) {
            m_direction = d;
            m_settingDirection = false;
        }
    }
    return 0;
}

int PathAnimatonAddCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // While the path is edited this key is swallowed and does not reach SelectCommand.
    if (m_editingPath && event.KeyCode == 27)
        return 0;
    return SelectCommand::OnKeyEvent(event);
}

void PathAnimatonAddCmd::slotFinish()
{
    if (m_dialog && m_dialog->result() == 1) {
        FeatureAnimationEdit edit = m_context.editFrom(m_dialog);
        edit.writesEdoList = true;
        edit.edoList = m_context.selectedEdoList();
        Json::Value content(Json::objectValue);
        // pointsText needs two points, so a path holding just the starting centre is saved as
        // empty text.
        content["pts"] = pointsText(m_points).toStdString();
        content["dir"] = vectorText(m_direction).toStdString();
        edit.setFixedContent(content);
        FeatureAnimationWriter::write(MirelProject::instance(), edit);
    }
    m_context.endCommand(); // deletes this command
}
