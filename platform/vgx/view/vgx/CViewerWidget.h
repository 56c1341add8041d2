#pragma once
#include "vgx/CEventArgs.h"
#include "vgx/CViewer.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <memory>

namespace vgx {

class CGLRenderer;

// QOpenGLWidget showing a CViewer. It redraws only when the scene changed,
// and turns Qt input into CEventArgs for OnViewerEvent, which the command
// framework overrides.
class CViewerWidget : public QOpenGLWidget, public IRenderHost {
    Q_OBJECT
public:
    explicit CViewerWidget(QWidget *parent = nullptr);
    ~CViewerWidget() override;

    CViewer *viewer() { return &m_viewer; }
    CViewer *Viewer() { return &m_viewer; }
    CGLRenderer *Renderer() override;
    bool MakeCurrent() override;
    void DoneCurrent() override;
    void RequestUpdate() override { update(); }
    // Frames drawn (for tests and statistics).
    int FrameCount() const { return m_frames; }

signals:
    void frameDrawn();

protected:
    // Handles an input event; the default does nothing. Returns whether
    // it was used.
    virtual bool OnViewerEvent(CEventArgs &event);

    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void pollDirty();
    void releaseGL();
    void mouse(CEventArgs::EventType type, QMouseEvent *e);
    void key(CEventArgs::EventType type, QKeyEvent *e);

    CViewer m_viewer;
    std::unique_ptr<CGLRenderer> m_renderer;
    QTimer m_poll;
    int m_frames = 0;
};

} // namespace vgx
