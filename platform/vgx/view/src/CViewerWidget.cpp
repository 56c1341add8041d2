/*
 * Shows a CViewer in a Qt OpenGL widget and turns Qt input into the viewer's own events. The
 * widget is the viewer's render host: it owns the renderer, made in initializeGL and freed with
 * the context. A timer polls the viewer and schedules a paint when something changed, and paintGL
 * hands the renderer to the viewer. Mouse, wheel and key events are converted to device pixels and
 * plain codes, then offered to OnViewerEvent, whose result tells whether they were consumed.
 */
#include "vgx/CViewerWidget.h"

#include <vgx/CGLRenderer.h>
#include <vgx/CViewport.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <cmath>

namespace vgx {

namespace {

int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return CMouseEventArgs::BTN_LEFT;
    case Qt::RightButton: return CMouseEventArgs::BTN_RIGHT;
    case Qt::MiddleButton: return CMouseEventArgs::BTN_MIDDLE;
    default: return CMouseEventArgs::BTN_NONE;
    }
}

// Combines the held buttons as bits: left and middle together give 1 | 4 = 5.
int buttonsOf(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton) r |= CMouseEventArgs::BTN_LEFT;
    if (b & Qt::RightButton) r |= CMouseEventArgs::BTN_RIGHT;
    if (b & Qt::MiddleButton) r |= CMouseEventArgs::BTN_MIDDLE;
    return r;
}

// Both Enter keys give 13, and letters come out in upper case whether or not Shift is held.
int keyCodeOf(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Space: return 32;
    default: break;
    }
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return 'A' + (e->key() - Qt::Key_A);
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) return '0' + (e->key() - Qt::Key_0);
    return e->key();
}

void modifiers(CEventArgs &a, Qt::KeyboardModifiers m)
{
    a.SetModifiers(m & Qt::ControlModifier, m & Qt::ShiftModifier, m & Qt::AltModifier);
}

} // namespace

CViewerWidget::CViewerWidget(QWidget *parent) : QOpenGLWidget(parent)
{
    // Without tracking, Qt sends move events just while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_viewer.SetRenderHost(this);
    // Redraw only when something changed since the last frame.
    m_poll.setInterval(15);
    connect(&m_poll, &QTimer::timeout, this, &CViewerWidget::pollDirty);
    m_poll.start();
}

// The order matters: the viewer first loses its pointer to this host, then the context is
// disconnected so that its later destruction by the base class cannot call releaseGL on a
// half-destroyed widget, and then the renderer is freed while the context still exists.
CViewerWidget::~CViewerWidget()
{
    m_viewer.SetRenderHost(nullptr);
    if (context()) disconnect(context(), nullptr, this, nullptr);
    releaseGL();
}

// Reached from the destructor and from the context's aboutToBeDestroyed; the null check makes a
// second call harmless.
void CViewerWidget::releaseGL()
{
    if (!m_renderer) return;
    if (context() && context()->isValid()) {
        makeCurrent();
        m_renderer.reset();
        doneCurrent();
    } else {
        m_renderer.release(); // no context: its GL names die with it
    }
}

CGLRenderer *CViewerWidget::Renderer()
{
    return m_renderer && m_renderer->IsInitialized() ? m_renderer.get() : nullptr;
}

// Lets the viewer render before the widget was ever shown. QOpenGLWidget creates its context on
// showing, so a hidden widget is shown with WA_DontShowOnScreen, which keeps it off the display. A
// context alone is not enough: initializeGL must also have made the renderer.
bool CViewerWidget::MakeCurrent()
{
    if (!context()) {
        // Not shown yet: create the context now.
        if (!isVisible()) {
            setAttribute(Qt::WA_DontShowOnScreen);
            show();
        }
    }
    if (!context() || !context()->isValid()) return false;
    makeCurrent();
    return m_renderer != nullptr;
}

void CViewerWidget::DoneCurrent()
{
    doneCurrent();
}

// Catches camera and scene changes that reached the stamps without a SetDirty call. A locked
// viewer is skipped and looked at again on the next tick.
void CViewerWidget::pollDirty()
{
    if (!m_viewer.IsLocked() && m_viewer.IsDirty()) update();
}

void CViewerWidget::initializeGL()
{
    m_renderer = std::make_unique<CGLRenderer>();
    m_renderer->Initialize();
    // The direct connection runs releaseGL inside the signal, while the context is still usable.
    // Qt calls initializeGL again for a new context, which then gets a new renderer.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CViewerWidget::releaseGL, Qt::DirectConnection);
}

// Qt passes logical sizes, the viewport counts device pixels: 801 at a ratio of 1.5 is 1201.5,
// rounded to 1202. Mouse positions must be scaled by the same ratio or picks would miss.
void CViewerWidget::resizeGL(int w, int h)
{
    const qreal r = devicePixelRatioF();
    m_viewer.ActiveViewport()->SetSize(int(std::lround(w * r)), int(std::lround(h * r)));
}

void CViewerWidget::paintGL()
{
    if (!m_renderer || !m_renderer->IsInitialized()) return;
    m_viewer.Render(*m_renderer);
    ++m_frames;
    // Emitted inside paintGL, so directly connected slots run with the GL context still current.
    emit frameDrawn();
}

bool CViewerWidget::OnViewerEvent(CEventArgs &)
{
    return false;
}

// A move carries no button of its own, just the held ones. On release Qt no longer lists the
// button as held, so it is passed as the event's button.
void CViewerWidget::mouse(CEventArgs::EventType type, QMouseEvent *e)
{
    const qreal r = devicePixelRatioF();
    CMouseEventArgs a(type, int(std::lround(e->localPos().x() * r)), int(std::lround(e->localPos().y() * r)),
                      type == CEventArgs::EVT_MOUSE_MOVE ? CMouseEventArgs::BTN_NONE : buttonOf(e->button()),
                      buttonsOf(e->buttons()));
    modifiers(a, e->modifiers());
    if (OnViewerEvent(a)) e->accept();
}

void CViewerWidget::mousePressEvent(QMouseEvent *e) { mouse(CEventArgs::EVT_MOUSE_DOWN, e); }
void CViewerWidget::mouseReleaseEvent(QMouseEvent *e) { mouse(CEventArgs::EVT_MOUSE_UP, e); }
void CViewerWidget::mouseMoveEvent(QMouseEvent *e) { mouse(CEventArgs::EVT_MOUSE_MOVE, e); }
void CViewerWidget::mouseDoubleClickEvent(QMouseEvent *e) { mouse(CEventArgs::EVT_MOUSE_DOUBLE_CLICK, e); }

void CViewerWidget::wheelEvent(QWheelEvent *e)
{
    const qreal r = devicePixelRatioF();
    CMouseEventArgs a(CEventArgs::EVT_MOUSE_WHEEL, int(std::lround(e->position().x() * r)),
                      int(std::lround(e->position().y() * r)), CMouseEventArgs::BTN_NONE, buttonsOf(e->buttons()),
                      e->angleDelta().y());
    modifiers(a, e->modifiers());
    if (OnViewerEvent(a)) e->accept();
}

// Key events arrive accepted, so one that was not consumed is ignored explicitly to let Qt offer
// it to the parent widget.
void CViewerWidget::key(CEventArgs::EventType type, QKeyEvent *e)
{
    CKeyEventArgs a(type, keyCodeOf(e));
    modifiers(a, e->modifiers());
    if (OnViewerEvent(a))
        e->accept();
    else
        e->ignore();
}

void CViewerWidget::keyPressEvent(QKeyEvent *e) { key(CEventArgs::EVT_KEY_DOWN, e); }
void CViewerWidget::keyReleaseEvent(QKeyEvent *e) { key(CEventArgs::EVT_KEY_UP, e); }

} // namespace vgx
