#include "vgx/CRenderEngine.h"

#include <vgx/CTextureManager.h>

#include <QCoreApplication>
#include <QSurfaceFormat>

namespace vgx {

namespace {

QSurfaceFormat layerFormat()
{
    QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Without it Qt asks for a forward-compatible context, which drivers
    // give as a core profile.
    f.setOption(QSurfaceFormat::DeprecatedFunctions);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    return f;
}

bool g_initialised = false;

} // namespace

void PrepareRenderEngine()
{
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(layerFormat());
}

bool InitRenderEngine()
{
    if (g_initialised) return true;
    QSurfaceFormat::setDefaultFormat(layerFormat());
    g_initialised = true;
    return true;
}

void UnInitRenderEngine()
{
    if (!g_initialised) return;
    CTextureManager::GetInstance().Clear();
    g_initialised = false;
}

} // namespace vgx
