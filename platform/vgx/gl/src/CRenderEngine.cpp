#include "vgx/CRenderEngine.h"

#include "RendererImpl.h"

#include <vgx/CTextureManager.h>

#include <QCoreApplication>
#include <QSurfaceFormat>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
bool g_keepHeap = false;
bool g_heapSet = false;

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

void KeepHeapForSoftwareRendering(bool keep)
{
    g_keepHeap = keep;
}

bool IsHeapKeptForSoftwareRendering()
{
    return g_keepHeap;
}

// Setting the trim threshold stops glibc from adapting its mmap threshold,
// so that one is fixed at the adaptive maximum (otherwise every large
// buffer would be mapped and faulted in anew).
void applyHeapChoice(QOpenGLFunctions_3_3_Compatibility *gl)
{
    if (!g_keepHeap || g_heapSet) return;
    const auto *name = reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER));
    const QByteArray renderer = name ? QByteArray(name).toLower() : QByteArray();
    if (!renderer.contains("llvmpipe") && !renderer.contains("softpipe") && !renderer.contains("swrast")) return;
    g_heapSet = true;
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace vgx
