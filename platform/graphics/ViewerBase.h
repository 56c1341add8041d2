#pragma once
#include <vgx/CCommandManager.h>
#include <vgx/CViewerWidget.h>

#include <QHash>
#include <QString>

#include <memory>

class EdoNode;
class QToolBar;
class SelectionSet;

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
    void setDirty();
    void changeCursor(int kind);

    // The view tool bar (zoom all, view points, pan, orbit); style 0 is the
    // only one.
    void initToobar(int style = 0);
    QToolBar *toolBar() const { return m_toolBar; }
    // 0 front ... 9 south-west isometric (vgx::EnViewPoint); fits the scene.
    void setViewPoint(int viewPoint);
    void zoomAllToScene();
    // The view rendered off screen at w x h: 3 bytes per pixel, rows bottom
    // to top; null on failure. The caller releases it.
    vgx::CImage *createOffscreenBuffer(int width, int height);
    // Saves the current view as a JPG file.
    bool createScreenShot(const QString &path);
    void enableMultiRenderPackage(bool on);

signals:
    void sigSelectNodes(QHash<quint64, EdoNode *> &nodes);
    void clicked(QWidget *viewer);

protected:
    bool OnViewerEvent(vgx::CEventArgs &event) override;
    // Shows the context menu at a widget position (non-blocking).
    virtual void showContextMenu(const QPoint &pos);

private:
    vgx::CCommandManager m_commands;
    std::unique_ptr<SelectionSet> m_selection;
    QString m_defaultSelect = QStringLiteral("Select");
    QToolBar *m_toolBar = nullptr;
};
