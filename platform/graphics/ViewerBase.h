#pragma once
#include <vgx/CCommandManager.h>
#include <vgx/CGroupNode.h>
#include <vgx/CViewerWidget.h>

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class EdoNode;
class QLabel;
class QToolBar;
class SelectionSet;
class ViewerToolBar;

namespace vgx {
class CImage;
}

// The viewer widget of the graphics library: shows a scene, runs one
// command at a time (started by name) and hands it the mouse and keys.
// When a command ends, the default select command ("Select" unless set)
// starts again. A right click opens the widget's context menu (its
// actions) unless a command's menu is open or ViewerMenuLock::m_lock asks
// to keep it shut.
class ViewerBase : public vgx::CViewerWidget
{
    Q_OBJECT
public:
    // Cursors of changeCursor.
    enum CursorKind { CURSOR_ARROW = 1, CURSOR_CROSS = 2, CURSOR_OPEN_HAND = 3, CURSOR_CLOSED_HAND = 4,
                      CURSOR_POINTING = 5 };

    explicit ViewerBase(QWidget *parent = nullptr);
    ~ViewerBase() override;

    vgx::CCommandManager *commandManager() { return &m_commands; }
    bool executeCommand(const QString &name, void *userData = nullptr, int mode = 0);
    // Starts the default select command with this widget as its context.
    virtual bool executeSelectCommand(const QString &name = QString(), void *userData = nullptr, int mode = 0);
    // Ends the running command (unless it is the default select command)
    // with the result and starts the default select command.
    virtual void stopCurrentCommand(int result = 2);
    void setDefaultSelectCmd(const QString &name) { m_defaultSelect = name; }
    const QString &defaultSelectCmd() const { return m_defaultSelect; }

    SelectionSet *getSelectionSet() { return m_selection.get(); }
    // Off: the default select command does not start and the context menu
    // stays shut (a simulation plays).
    void enableSelected(bool on) { m_selectEnabled = on; }
    bool isSelectedEnabled() const { return m_selectEnabled; }
    void enableMenu(bool on) { m_menuEnabled = on; }
    bool isMenuEnabled() const { return m_menuEnabled; }
    // The state type new element nodes are made with; the viewer keeps it
    // and redraws.
    using DefaultStateType = int;
    void changeStateType(DefaultStateType type);
    DefaultStateType defaultStateType() const { return m_stateType; }
    void setDirty();
    void changeCursor(int kind);

    // The view tool bar (zoom all, view points, pan, orbit); style 0 is the
    // only one.
    void initToobar(int style = 0);
    QToolBar *toolBar() const { return m_toolBar; }
    // The page's own view bar, when it lays one over the viewer.
    void setToobar(ViewerToolBar *bar);
    ViewerToolBar *pageToolBar() const;
    // 0 front ... 9 south-west isometric (vgx::EnViewPoint); fits the scene.
    void setViewPoint(int viewPoint);
    void zoomAllToScene();
    // The view rendered off screen at w x h: 3 bytes per pixel, rows bottom
    // to top; null on failure. The caller releases it.
    vgx::CImage *createOffscreenBuffer(int width, int height);
    // Saves the current view as a JPG file.
    bool createScreenShot(const QString &path);
    void enableMultiRenderPackage(bool on);

    // Element nodes by floor and element id. Callers file nodes here (a key
    // may hold null: an element that may be shown but has no node yet).
    // The viewer releases the nodes it holds at the end.
    using EdoNodeHash = QHash<quint64, EdoNode *>;
    using EdoNodeTable = QHash<quint64, EdoNodeHash>;
    EdoNodeTable &getAllEdoNode() { return m_edoNodes; }
    const EdoNodeTable &getAllEdoNode() const { return m_edoNodes; }
    EdoNode *getEdoNode(quint64 floor, quint64 id) const;
    // The nodes of the ids, by id; ids without a node drop out.
    EdoNodeHash getEdosFromIds(const QSet<quint64> &ids) const;
    // Ids of the element nodes in the scene that are shown.
    QSet<quint64> getAllVisibleEdos() const;
    // Files a key (without a node) for every element of the element manager
    // not yet in the table, placed models (floor 111) excepted.
    virtual void loadEdoNodeCache();
    // Puts the nodes (by chunk id, then element id) into the view: each is
    // filed under its element's floor and id; a node without children gets
    // a copy of its element's graphic node tree that shares the model's
    // geometry and materials (placed copies of one model keep one model).
    // Placements are the node's own transform, which the caller sets.
    void loadNode(const QHash<QString, EdoNodeHash> &nodes);
    // Removes every element node from the view and the table.
    void clearEdoNodes();
    // A copy of a model tree with nodes of its own that draw the model's
    // renderables (as the element nodes loadNode fills get); null for null.
    static vgx::CSceneNode *copyModelTree(vgx::CSceneNode *source);
    // Whether slice elements are shown in place of their whole elements.
    void setShowSliceEdo(bool on) { m_showSliceEdo = on; }
    bool isShowSliceEdo() const { return m_showSliceEdo; }
    // A line over the bottom of the view saying what the running tool
    // wants from the user; empty takes it away.
    void setHint(const QString &text);
    QString hint() const;
    QLabel *hintLabel() const { return m_hint; }

signals:
    void sigSelectNodes(QHash<quint64, EdoNode *> &nodes);
    void clicked(QWidget *viewer);

protected:
    bool OnViewerEvent(vgx::CEventArgs &event) override;
    // Shows the context menu at a widget position (non-blocking).
    virtual void showContextMenu(const QPoint &pos);
    // Called for each node loadNode puts into the scene.
    virtual void createAnimation(EdoNode *node) { (void)node; }
    // Group under the scene root holding the element nodes.
    vgx::CGroupNode *edoRoot();

private:
    vgx::CCommandManager m_commands;
    std::unique_ptr<SelectionSet> m_selection;
    QString m_defaultSelect = QStringLiteral("Select");
    QToolBar *m_toolBar = nullptr;
    QPointer<ViewerToolBar> m_pageToolBar;
    QLabel *m_hint = nullptr;
    EdoNodeTable m_edoNodes;
    vgx::CRefPtr<vgx::CGroupNode> m_edoRoot;
    bool m_showSliceEdo = false;
    bool m_selectEnabled = true;
    bool m_menuEnabled = true;
    DefaultStateType m_stateType = 0;
};
