#include "ViewerBase.h"

#include "SelectCommand.h"
#include "SelectionSet.h"
#include "ViewerMenuLock.h"

#include <vgx/CCamera.h>
#include <vgx/CCommand.h>
#include <vgx/CImage.h>
#include <vgx/CScene.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QToolBar>

namespace {

void registerSelectCommand()
{
    vgx::CCommand::Factory &factory = vgx::CCommand::GetFactory();
    if (factory.IsRegistered(L"Select"))
        return; // a registration of the program wins
    vgx::XCreatorRecord<std::wstring> record;
    record.name = L"Select";
    record.creator = []() -> vgx::IBase * { return new SelectCommand; };
    factory.Register(L"Select", record);
}

// Notices menus popping up while a command handles a right click.
class MenuWatcher : public QObject
{
public:
    MenuWatcher() { qApp->installEventFilter(this); }
    ~MenuWatcher() override { qApp->removeEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QMenu *>(o))
            shown = true;
        return false;
    }
};

} // namespace

ViewerBase::ViewerBase(QWidget *parent)
    : vgx::CViewerWidget(parent), m_commands(viewer()), m_selection(new SelectionSet)
{
    registerSelectCommand();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewer()->SetCommandManager(&m_commands);
    m_commands.SetIdleCommandStarter([this] { executeSelectCommand(); });
    m_commands.SetCursorHandler([this](int shape) { setCursor(Qt::CursorShape(shape)); });
    executeSelectCommand();
}

ViewerBase::~ViewerBase()
{
    // Commands may still reach the widget while they end.
    viewer()->SetCommandManager(nullptr);
    m_commands.SetIdleCommandStarter(nullptr);
    m_commands.SetCursorHandler(nullptr);
    m_commands.RemoveAllCommands();
    // The GL resources are released by the base's destructor; the
    // context's own notice would come too late, while QOpenGLWidget dies.
    if (context())
        QObject::disconnect(context(), nullptr, this, nullptr);
}

bool ViewerBase::executeCommand(const QString &name, void *userData, int mode)
{
    return m_commands.ExecuteCommand(name.toStdWString(), userData, mode);
}

bool ViewerBase::executeSelectCommand(const QString &, void *, int)
{
    if (m_defaultSelect.isEmpty())
        return false;
    return executeCommand(m_defaultSelect, this, 0);
}

void ViewerBase::stopCurrentCommand(int result)
{
    if (!m_commands.GetActiveCommand() || m_commands.IsCommandActive(m_defaultSelect.toStdWString()))
        return;
    m_commands.RemoveActiveCommand(result);
    executeSelectCommand();
}

void ViewerBase::setDirty()
{
    viewer()->SetDirty();
}

void ViewerBase::changeCursor(int kind)
{
    switch (kind) {
    case CURSOR_CROSS: setCursor(Qt::CrossCursor); break;
    case CURSOR_OPEN_HAND: setCursor(Qt::OpenHandCursor); break;
    case CURSOR_CLOSED_HAND: setCursor(Qt::ClosedHandCursor); break;
    case CURSOR_POINTING: setCursor(Qt::PointingHandCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void ViewerBase::initToobar(int)
{
    if (m_toolBar)
        return;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("viewerToolBar"));
    m_toolBar->addAction(tr("全景"), this, &ViewerBase::zoomAllToScene);
    const struct { const char *text; int viewPoint; } views[] = {
        {"前视", vgx::VP_FRONT}, {"后视", vgx::VP_BACK}, {"左视", vgx::VP_LEFT}, {"右视", vgx::VP_RIGHT},
        {"俯视", vgx::VP_TOP}, {"西南等轴测", vgx::VP_SW_ISO}};
    for (const auto &v : views) {
        const int vp = v.viewPoint;
        m_toolBar->addAction(tr(v.text), this, [this, vp] { setViewPoint(vp); });
    }
    m_toolBar->addAction(tr("平移"), this, [this] { executeCommand(QStringLiteral("Mirel_Pan")); });
    m_toolBar->addAction(tr("旋转"), this, [this] { executeCommand(QStringLiteral("Mirel_Rotate")); });
    m_toolBar->adjustSize();
}

void ViewerBase::setViewPoint(int viewPoint)
{
    vgx::CCamera *camera = viewer()->GetCamera();
    if (!camera)
        return;
    vgx::CVec3f direction, up;
    vgx::CCameraHelper::ViewPointDirections(viewPoint, direction, up);
    camera->SetDirection(direction);
    camera->SetUpDirection(up, true);
    zoomAllToScene();
}

void ViewerBase::zoomAllToScene()
{
    viewer()->ZoomAll();
    setDirty();
}

vgx::CImage *ViewerBase::createOffscreenBuffer(int width, int height)
{
    return viewer()->CreateOffscreenImage(width, height);
}

bool ViewerBase::createScreenShot(const QString &path)
{
    const qreal r = devicePixelRatioF();
    vgx::CRefPtr<vgx::CImage> image(createOffscreenBuffer(int(width() * r), int(height() * r)));
    return image && image->ToQImage().save(path, "JPG");
}

void ViewerBase::enableMultiRenderPackage(bool on)
{
    viewer()->EnableMultiRenderPackage(on);
}

bool ViewerBase::OnViewerEvent(vgx::CEventArgs &event)
{
    const auto type = event.Type();
    const bool mouse = type >= vgx::CEventArgs::EVT_MOUSE_DOWN && type <= vgx::CEventArgs::EVT_MOUSE_WHEEL;
    if (type == vgx::CEventArgs::EVT_MOUSE_DOWN)
        emit clicked(this);

    const bool rightUp = type == vgx::CEventArgs::EVT_MOUSE_UP
                         && static_cast<vgx::CMouseEventArgs &>(event).Buttons == vgx::CMouseEventArgs::BTN_RIGHT;
    if (!rightUp)
        return m_commands.DispatchEvent(event) || mouse;

    const int lockBefore = ViewerMenuLock::m_lock;
    bool commandMenu = false;
    {
        MenuWatcher watcher;
        m_commands.DispatchEvent(event);
        commandMenu = watcher.shown;
    }
    if (ViewerMenuLock::m_lock == 2 || lockBefore == 2) {
        ViewerMenuLock::m_lock = 0; // shut once
        return true;
    }
    if (ViewerMenuLock::m_lock == 0 && lockBefore == 0 && !commandMenu && !actions().isEmpty()) {
        const auto &m = static_cast<vgx::CMouseEventArgs &>(event);
        const qreal r = devicePixelRatioF();
        showContextMenu(QPoint(int(m.X / r), int(m.Y / r)));
    }
    return true;
}

void ViewerBase::showContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions());
    menu->popup(mapToGlobal(pos));
}
