#include "vgx/CGLRenderer.h"

#include "RenderState.h"
#include "Shaders.h"

#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CLight.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderDevice.h>
#include <vgx/CScene.h>
#include <vgx/CStopwatch.h>
#include <vgx/CTextureState.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>
#include <vgx/SceneStamp.h>

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Compatibility>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcVgxGl, "vgx.gl")

namespace vgx {

namespace {

constexpr uint64_t kKeepFrames = 300;       // unused GL objects live this long
constexpr size_t kMaxBatchVertices = 1u << 20;

GLenum glPrimitive(int t)
{
    switch (t) {
    case PRIM_POINTS: return GL_POINTS;
    case PRIM_LINE_STRIP: return GL_LINE_STRIP;
    case PRIM_LINES: return GL_LINES;
    case PRIM_LINE_LOOP: return GL_LINE_LOOP;
    case PRIM_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case PRIM_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

bool isLinePrim(int t)
{
    return t == PRIM_POINTS || t == PRIM_LINES || t == PRIM_LINE_STRIP || t == PRIM_LINE_LOOP;
}

struct GpuMesh {
    GLuint vbo[4] = {0, 0, 0, 0}; // positions, normals, uvs, colours
    GLuint ibo = 0;
    uint64_t version = 0;
    GLsizei vertexCount = 0, indexCount = 0;
    bool normals = false, uvs = false, colors = false;
    bool flat = true; // some vertex has no normal: shaded with its face's
    uint64_t lastFrame = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    uint64_t lastFrame = 0;
    QSize size;
};

struct DrawItem {
    CRenderable *r = nullptr;
    CVisualNode *node = nullptr;
    CMatrix4f world;
    RState st;
    uint64_t hash = 0;
    uint64_t stateKey = 0;
    int priority = 0;
    float depth = 0;
    bool custom = false;
    bool overlay = false;
    bool culled = false; // kept only as a batching candidate
};

struct BatchMember {
    CVisualNode *node;
    CRenderable *r;
    CMatrix4f world;
    uint64_t dataVersion;
    uint64_t hash;
    uint64_t stateKey; // state sets and their versions when batched
    GLsizei first, count;
    uint64_t seenFrame = 0;
};

struct Batch {
    RState st;
    uint64_t hash = 0;
    int priority = 0;
    int prim = PRIM_TRIANGLES;
    GpuMesh mesh;
    CBox3f box;
    std::vector<BatchMember> members;
};

struct PairHash {
    size_t operator()(const std::pair<const void *, const void *> &p) const {
        return std::hash<const void *>()(p.first) * 31 + std::hash<const void *>()(p.second);
    }
};

} // namespace

struct CGLRenderer::Impl : CRenderDevice {
    QOpenGLFunctions_3_3_Compatibility *gl = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> scene, gradient, sky, sprite;
    // Scene program variants by feature bits (scene is the plain one).
    std::unordered_map<uint32_t, std::unique_ptr<QOpenGLShaderProgram>> variants;
    QOpenGLShaderProgram *variant(const RState &st, bool textured, bool flatNormals);
    std::unordered_map<const CRenderable *, GpuMesh> meshes;
    std::unordered_map<const void *, GpuTexture> textures;
    // Pictures of overlays and labels, by owner.
    struct Picture {
        GpuTexture tex;
        QString key;
        QRectF rect;
    };
    std::unordered_map<const void *, Picture> pictures;
    std::vector<Batch> batches;
    std::unordered_map<std::pair<const void *, const void *>, std::pair<int, int>, PairHash> members;
    uint64_t frame = 0;
    uint64_t lastStructure = 0;
    GLuint quadVbo = 0, quadCol = 0, spriteVbo = 0, spriteUv = 0, lineVbo = 0, lineCol = 0;
    std::unique_ptr<QOpenGLFramebufferObject> msFbo, fbo;

    // Frame state.
    CScene *curScene = nullptr;
    CViewport *curViewport = nullptr;
    CCamera *camera = nullptr;
    CMatrix4f view, proj, viewProj, curWorld;
    CVec4f frustum[6];
    float lightAmbient[4] = {30 / 255.f, 30 / 255.f, 30 / 255.f, 1};
    float lightDiffuse[4] = {1, 1, 1, 1};
    const DrawItem *curItem = nullptr;
    CRenderStats *stats = nullptr;
    std::vector<DrawItem> items;
    std::vector<CWorldPos2DNodeBase *> screenNodes;
    std::vector<std::pair<CWorldPos2DNodeBase *, RState>> screenStates;
    bool batching = true;
    int eligibleUnbatched = 0, eligible = 0;

    // CRenderDevice
    void DrawRenderable(CRenderable *r) override;
    QOpenGLFunctions_3_3_Compatibility *GL() override { return gl; }
    const CMatrix4f &WorldMatrix() const override { return curWorld; }
    const CMatrix4f &ViewMatrix() const override { return view; }
    const CMatrix4f &ProjectionMatrix() const override { return proj; }
    CCamera *Camera() const override { return camera; }
    CViewport *Viewport() const override { return curViewport; }

    bool init();
    void release();
    void frameBegin(CScene *s, CViewport *vp);
    void background();
    void addItem(CVisualNode *v, CRenderable *r, const CMatrix4f &world, const std::vector<const CStateSet *> &path,
                 int priority);
    bool inFrustum(const CBox3f &b) const;
    GpuMesh *meshOf(CRenderable *r);
    GLuint textureOf(const CTexture *t);
    void upload(GpuMesh &m, const std::vector<CVec3f> &pos, const std::vector<CVec3f> &nrm,
                const std::vector<CVec2f> &uv, const std::vector<CColor> &col, const std::vector<uint32_t> &idx);
    void bindMesh(const GpuMesh &m);
    void applyState(const RState &st, const CMatrix4f &world, bool flatNormals = true);
    void drawItem(const DrawItem &it);
    void drawBatch(Batch &b);
    void rebuildBatches();
    void drawScreenNodes();
    void drawOverlays();
    void drawAxes();
    void drawAnchor(const CRenderExtras &x);
    GLuint pictureTexture(const void *owner, const QString &key, const std::function<QImage()> &make, QSize *size);
    void drawSprite(GLuint tex, const QRectF &rectTopLeft, float alpha = 1.0f);
    void collectGarbage();
};

namespace {

bool compile(std::unique_ptr<QOpenGLShaderProgram> &p, const char *vs, const char *fs)
{
    p = std::make_unique<QOpenGLShaderProgram>();
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs) || !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs) ||
        !p->link()) {
        qCWarning(lcVgxGl) << "shader build failed:" << p->log();
        return false;
    }
    return true;
}

void setMatrix(QOpenGLShaderProgram *p, const char *name, const CMatrix4f &m)
{
    // Row-vector matrices stored row by row read as GL's column-major
    // column-vector matrices unchanged.
    const int loc = p->uniformLocation(name);
    if (loc >= 0) QOpenGLContext::currentContext()->functions()->glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}

CMatrix4f pixelOrtho(float w, float h, bool yDown)
{
    CMatrix4f p;
    p(0, 0) = 2 / w;
    p(1, 1) = yDown ? -2 / h : 2 / h;
    p(2, 2) = -1;
    p(3, 0) = -1;
    p(3, 1) = yDown ? 1 : -1;
    return p;
}

} // namespace

bool CGLRenderer::Impl::init()
{
    if (!compile(scene, glsl::kSceneVertex, glsl::kSceneFragment)) return false;
    if (!compile(gradient, glsl::kScreenVertex, glsl::kGradientFragment)) return false;
    if (!compile(sky, glsl::kScreenVertex, glsl::kSkyFragment)) return false;
    if (!compile(sprite, glsl::kSpriteVertex, glsl::kSpriteFragment)) return false;
    GLuint b[6];
    gl->glGenBuffers(6, b);
    quadVbo = b[0];
    quadCol = b[1];
    spriteVbo = b[2];
    spriteUv = b[3];
    lineVbo = b[4];
    lineCol = b[5];
    return true;
}

void CGLRenderer::Impl::release()
{
    if (!gl) return;
    for (auto &kv : meshes) {
        gl->glDeleteBuffers(4, kv.second.vbo);
        gl->glDeleteBuffers(1, &kv.second.ibo);
    }
    meshes.clear();
    for (auto &b : batches) {
        gl->glDeleteBuffers(4, b.mesh.vbo);
        gl->glDeleteBuffers(1, &b.mesh.ibo);
    }
    batches.clear();
    members.clear();
    for (auto &kv : textures) gl->glDeleteTextures(1, &kv.second.id);
    textures.clear();
    for (auto &kv : pictures) gl->glDeleteTextures(1, &kv.second.tex.id);
    pictures.clear();
    GLuint b[6] = {quadVbo, quadCol, spriteVbo, spriteUv, lineVbo, lineCol};
    gl->glDeleteBuffers(6, b);
    quadVbo = quadCol = spriteVbo = spriteUv = lineVbo = lineCol = 0;
    msFbo.reset();
    fbo.reset();
    scene.reset();
    variants.clear();
    gradient.reset();
    sky.reset();
    sprite.reset();
}

CGLRenderer::CGLRenderer() : d(std::make_unique<Impl>()) {}

CGLRenderer::~CGLRenderer()
{
    if (QOpenGLContext::currentContext()) ReleaseResources();
}

void CGLRenderer::ReleaseResources()
{
    d->release();
    m_ready = false;
}

namespace {

// Software rasterisers allocate tens of megabytes of small blocks per frame
// and free them at its end; with the allocator's default trim threshold the
// heap is given back and faulted in again on every frame, which costs more
// than the drawing. Keep that much free heap instead. Setting the trim
// threshold stops glibc from adapting its mmap threshold, so that one is
// fixed at the adaptive maximum (otherwise every large buffer would be
// mapped and faulted in anew).
void keepHeapForSoftwareRendering(QOpenGLFunctions_3_3_Compatibility *gl)
{
    static bool done = false;
    if (done) return;
    const auto *name = reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER));
    const QByteArray renderer = name ? QByteArray(name).toLower() : QByteArray();
    if (!renderer.contains("llvmpipe") && !renderer.contains("softpipe") && !renderer.contains("swrast")) return;
    done = true;
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace

bool CGLRenderer::Initialize()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx) return false;
    if (ctx->isOpenGLES()) {
        qCWarning(lcVgxGl) << "OpenGL ES contexts are not supported";
        return false;
    }
    m_gl = ctx->versionFunctions<QOpenGLFunctions_3_3_Compatibility>();
    if (!m_gl || !m_gl->initializeOpenGLFunctions()) {
        qCWarning(lcVgxGl) << "OpenGL 3.3 compatibility profile not available";
        m_gl = nullptr;
        return false;
    }
    d->gl = m_gl;
    keepHeapForSoftwareRendering(m_gl);
    m_ready = d->init();
    return m_ready;
}

// ---------------------------------------------------------------- traversal

void CGLRenderer::Impl::frameBegin(CScene *s, CViewport *vp)
{
    ++frame;
    curScene = s;
    curViewport = vp;
    camera = vp->GetCamera();
    view = camera->GetViewMatrix();
    proj = camera->GetProjectionMatrix();
    viewProj = view * proj;
    // Frustum planes from the columns of the row-vector matrix.
    auto col = [&](int c) { return CVec4f(viewProj(0, c), viewProj(1, c), viewProj(2, c), viewProj(3, c)); };
    const CVec4f c0 = col(0), c1 = col(1), c2 = col(2), c3 = col(3);
    auto add = [](const CVec4f &a, const CVec4f &b, float s) { return CVec4f(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w); };
    frustum[0] = add(c3, c0, 1);
    frustum[1] = add(c3, c0, -1);
    frustum[2] = add(c3, c1, 1);
    frustum[3] = add(c3, c1, -1);
    frustum[4] = add(c3, c2, 1);
    frustum[5] = add(c3, c2, -1);
    lightAmbient[0] = lightAmbient[1] = lightAmbient[2] = 30 / 255.f;
    if (CLight *lamp = s ? s->GetLight(QStringLiteral("HeadLamp")) : nullptr) {
        const CColor a = lamp->IsEnabled() ? lamp->GetAmbient() : CColor(0, 0, 0);
        const CColor dcol = lamp->IsEnabled() ? lamp->GetDiffuse() : CColor(0, 0, 0);
        lightAmbient[0] = a.Rf(); lightAmbient[1] = a.Gf(); lightAmbient[2] = a.Bf();
        lightDiffuse[0] = dcol.Rf(); lightDiffuse[1] = dcol.Gf(); lightDiffuse[2] = dcol.Bf();
    }
    items.clear();
    screenNodes.clear();
    eligible = eligibleUnbatched = 0;
}

bool CGLRenderer::Impl::inFrustum(const CBox3f &b) const
{
    if (!b.IsValid()) return false;
    for (const CVec4f &p : frustum) {
        const CVec3f v(p.x >= 0 ? b.m_max.x : b.m_min.x, p.y >= 0 ? b.m_max.y : b.m_min.y, p.z >= 0 ? b.m_max.z : b.m_min.z);
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

namespace {

// Walks the drawn tree (placed copies show their source's content in their
// own frame) carrying the world matrix, the inherited node state sets and
// the draw priority down to the renderables.
class Collector : public CNodeVisitor {
public:
    explicit Collector(CGLRenderer::Impl &r) : m_r(r) {}

    void apply(CSceneNode &n) override { Enter e(*this, n); }
    void apply(CVisualNode &v) override
    {
        Enter e(*this, v);
        if (v.IsScreenAligned()) {
            m_r.screenNodes.push_back(static_cast<CWorldPos2DNodeBase *>(&v));
            return;
        }
        const CMatrix4f world = m_hasWorld ? m_world : CMatrix4f();
        for (int i = 0; i < v.GetRenderableCount(); ++i)
            if (CRenderable *r = v.GetRenderable(i)) m_r.addItem(&v, r, world, m_path, m_priority);
    }
    void apply(CGroupNode &g) override
    {
        Enter e(*this, g);
        traverse(g);
    }
    void apply(CRefGroupNode &g) override
    {
        Enter e(*this, g);
        traverse(g);
    }

private:
    // The node's own transform, state set and priority for its subtree.
    class Enter {
    public:
        Enter(Collector &c, CSceneNode &n)
            : m_c(c), m_world(c.m_world), m_hasWorld(c.m_hasWorld), m_priority(c.m_priority),
              m_pushed(n.GetNodeStateSet() != nullptr)
        {
            if (const CMatrix4f *own = n.GetTransform()) {
                c.m_world = c.m_hasWorld ? *own * c.m_world : *own;
                c.m_hasWorld = true;
            }
            if (n.GetPriority() != 0) c.m_priority = n.GetPriority();
            if (m_pushed) c.m_path.push_back(n.GetNodeStateSet());
        }
        ~Enter()
        {
            if (m_pushed) m_c.m_path.pop_back();
            m_c.m_world = m_world;
            m_c.m_hasWorld = m_hasWorld;
            m_c.m_priority = m_priority;
        }
        Enter(const Enter &) = delete;
        Enter &operator=(const Enter &) = delete;

    private:
        Collector &m_c;
        CMatrix4f m_world;
        bool m_hasWorld;
        int m_priority;
        bool m_pushed;
    };

    CGLRenderer::Impl &m_r;
    CMatrix4f m_world;
    bool m_hasWorld = false;
    int m_priority = 0;
    std::vector<const CStateSet *> m_path;
};

} // namespace

namespace {

// Which state sets (and which edit of each) a renderable is drawn with.
uint64_t stateKeyOf(const CRenderable *r, const CStateSet *own, const std::vector<const CStateSet *> &path)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(r->GetPrimitiveType());
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; h ^= h >> 29; };
    mix(reinterpret_cast<uintptr_t>(own));
    mix(own ? own->Version() : 0);
    for (const CStateSet *s : path) {
        mix(reinterpret_cast<uintptr_t>(s));
        mix(s->Version());
    }
    return h;
}

} // namespace

void CGLRenderer::Impl::addItem(CVisualNode *v, CRenderable *r, const CMatrix4f &world,
                                const std::vector<const CStateSet *> &path, int priority)
{
    // Unchanged members of a batch are drawn by their batch: checked before
    // any state is resolved.
    const bool plain = typeid(*r) == typeid(CPrimitiveRenderable);
    const uint64_t stateKey = plain ? stateKeyOf(r, r->GetStateSet(), path) : 0;
    if (plain && !members.empty()) {
        auto m = members.find({v, r});
        if (m != members.end()) {
            BatchMember &bm = batches[size_t(m->second.first)].members[size_t(m->second.second)];
            if (bm.stateKey == stateKey && bm.dataVersion == static_cast<CPrimitiveRenderable *>(r)->DataVersion() &&
                !v->IsOverlayNode() && std::memcmp(bm.world.m, world.m, sizeof(world.m)) == 0) {
                ++eligible;
                bm.seenFrame = frame;
                return;
            }
        }
    }
    DrawItem it;
    it.stateKey = stateKey;
    it.r = r;
    it.node = v;
    it.world = world;
    it.st.Reset();
    CRenderable *dataSource = r;
    if (auto *ref = dynamic_cast<CRefRenderable *>(r))
        if (!r->GetStateSet() && ref->GetSource()) dataSource = ref->GetSource();
    if (const CStateSet *own = dataSource->GetStateSet()) it.st.Apply(*own, ~0u);
    for (const CStateSet *s : path) it.st.Apply(*s, s->SetMask());
    auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
    if (!pr)
        if (auto *ref = dynamic_cast<CRefRenderable *>(r)) pr = dynamic_cast<CPrimitiveRenderable *>(ref->GetSource());
    it.st.vertexColor = pr && !pr->GetColorArray().empty() && pr->GetColorArray().size() == pr->GetVertexArray().size();
    if (isLinePrim(r->GetPrimitiveType())) it.st.lighting = 0;
    it.hash = it.st.Hash();
    it.priority = r->GetPriority() != 0 ? r->GetPriority() : priority;
    it.custom = typeid(*r) != typeid(CPrimitiveRenderable) && typeid(*r) != typeid(CRefRenderable);
    it.overlay = it.st.IsOverlay() || v->IsOverlayNode();

    // Members of a batch that are unchanged are drawn by their batch.
    const bool canBatch = !it.custom && !it.overlay && typeid(*r) == typeid(CPrimitiveRenderable) &&
                          (r->GetPrimitiveType() == PRIM_TRIANGLES || r->GetPrimitiveType() == PRIM_LINES);
    if (canBatch) {
        ++eligible;
        auto m = members.find({v, r});
        if (m != members.end()) {
            BatchMember &bm = batches[size_t(m->second.first)].members[size_t(m->second.second)];
            if (bm.hash == it.hash && bm.dataVersion == pr->DataVersion() && std::memcmp(bm.world.m, world.m, sizeof(world.m)) == 0) {
                bm.seenFrame = frame;
                bm.stateKey = it.stateKey; // sets edited to the same values
                return;
            }
            if (stats) ++stats->detached;
        } else {
            ++eligibleUnbatched;
        }
    }
    if (!it.custom) {
        const CBox3f box = r->GetLocalBoundingBox().Transformed(world);
        if (!inFrustum(box)) {
            if (!canBatch || !batching) return;
            it.culled = true;
        }
        const CVec3f c = view.TransformPoint(box.Center());
        it.depth = c.z; // more negative is farther
    }
    items.push_back(std::move(it));
}

// ---------------------------------------------------------------- resources

void CGLRenderer::Impl::upload(GpuMesh &m, const std::vector<CVec3f> &pos, const std::vector<CVec3f> &nrm,
                               const std::vector<CVec2f> &uv, const std::vector<CColor> &col,
                               const std::vector<uint32_t> &idx)
{
    if (!m.vbo[0]) gl->glGenBuffers(4, m.vbo);
    if (!m.ibo) gl->glGenBuffers(1, &m.ibo);
    const size_t n = pos.size();
    m.vertexCount = GLsizei(n);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(CVec3f)), pos.data(), GL_STATIC_DRAW);
    m.normals = nrm.size() == n && n > 0;
    m.flat = !m.normals || std::any_of(nrm.begin(), nrm.end(), [](const CVec3f &v) { return v.SquaredLength() < 1e-8f; });
    if (m.normals) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[1]);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(CVec3f)), nrm.data(), GL_STATIC_DRAW);
    }
    m.uvs = uv.size() == n && n > 0;
    if (m.uvs) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[2]);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(CVec2f)), uv.data(), GL_STATIC_DRAW);
    }
    m.colors = col.size() == n && n > 0;
    if (m.colors) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[3]);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(CColor)), col.data(), GL_STATIC_DRAW);
    }
    // Indices outside the vertices would read past the buffers: drop them.
    std::vector<uint32_t> safe;
    const std::vector<uint32_t> *use = &idx;
    if (std::any_of(idx.begin(), idx.end(), [n](uint32_t i) { return i >= n; })) {
        for (uint32_t i : idx)
            if (i < n) safe.push_back(i);
        use = &safe;
    }
    m.indexCount = GLsizei(use->size());
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(use->size() * sizeof(uint32_t)), use->data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

GpuMesh *CGLRenderer::Impl::meshOf(CRenderable *r)
{
    if (auto *ref = dynamic_cast<CRefRenderable *>(r)) r = ref->GetSource();
    auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
    if (!pr) return nullptr;
    GpuMesh &m = meshes[pr];
    m.lastFrame = frame;
    const uint64_t v = pr->DataVersion();
    if (m.version != v || !m.vbo[0]) {
        const CPrimitiveRenderable &c = *pr;
        upload(m, c.GetVertexArray(), c.GetNormalArray(), c.GetTextureArray(0), c.GetColorArray(), c.GetIndexArray());
        m.version = v;
    }
    return &m;
}

GLuint CGLRenderer::Impl::textureOf(const CTexture *t)
{
    if (!t || !t->IsValid()) return 0;
    GpuTexture &g = textures[t];
    g.lastFrame = frame;
    if (g.id && g.version == t->Version()) return g.id;
    if (!g.id) gl->glGenTextures(1, &g.id);
    const QImage &img = t->Image();
    gl->glBindTexture(GL_TEXTURE_2D, g.id);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.version = t->Version();
    return g.id;
}

void CGLRenderer::Impl::bindMesh(const GpuMesh &m)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[0]);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (m.normals) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[1]);
        gl->glEnableVertexAttribArray(1);
        gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
        gl->glDisableVertexAttribArray(1);
        gl->glVertexAttrib3f(1, 0, 0, 0);
    }
    if (m.uvs) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[2]);
        gl->glEnableVertexAttribArray(2);
        gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
        gl->glDisableVertexAttribArray(2);
        gl->glVertexAttrib2f(2, 0, 0);
    }
    if (m.colors) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, m.vbo[3]);
        gl->glEnableVertexAttribArray(3);
        gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    } else {
        gl->glDisableVertexAttribArray(3);
        gl->glVertexAttrib4f(3, 1, 1, 1, 1);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
}

// ---------------------------------------------------------------- drawing

QOpenGLShaderProgram *CGLRenderer::Impl::variant(const RState &st, bool textured, bool flatNormals)
{
    uint32_t bits = 0;
    if (st.clipCount > 0) bits |= 1;
    if (textured) bits |= 2;
    if (st.lighting) bits |= 4;
    if (st.vertexColor) bits |= 8;
    if (st.alphaFunc != CMP_ALWAYS) bits |= 16;
    if (st.clipFill) bits |= 32;
    if (st.twoSided) bits |= 64;
    if (st.shininess > 0) bits |= 128;
    if (st.lighting && flatNormals) bits |= 256;
    auto &slot = variants[bits];
    if (!slot) {
        static const char *names[] = {"VGX_CLIP", "VGX_TEX",      "VGX_LIT",  "VGX_VCOL", "VGX_ALPHA",
                                      "VGX_CAP",  "VGX_TWOSIDED", "VGX_SPEC", "VGX_FLAT"};
        QByteArray defines = "compatibility\n";
        for (int i = 0; i < 9; ++i)
            if (bits & (1u << i)) defines += QByteArray("#define ") + names[i] + " 1\n";
        const QByteArray vs = QByteArray(glsl::kSceneVertex).replace("compatibility\n", defines);
        const QByteArray fs = QByteArray(glsl::kSceneFragment).replace("compatibility\n", defines);
        if (!compile(slot, vs.constData(), fs.constData())) slot.reset();
    }
    return slot.get();
}

void CGLRenderer::Impl::applyState(const RState &st, const CMatrix4f &world, bool flatNormals)
{
    const auto *ts = static_cast<const CTextureState *>(st.texture);
    GLuint tex = ts ? textureOf(ts->GetTexture()) : 0;
    QOpenGLShaderProgram *p = variant(st, tex != 0, flatNormals);
    if (!p) return;
    p->bind();
    const CMatrix4f modelView = world * view;
    if (st.clipCount > 0) setMatrix(p, "uWorld", world);
    setMatrix(p, "uModelView", modelView);
    if (st.lighting) {
        // Normals to view space: inverse transpose of the model-view's 3x3.
        const CMatrix4f n = modelView.Inverse().Transposed();
        const float m3[9] = {n(0, 0), n(0, 1), n(0, 2), n(1, 0), n(1, 1), n(1, 2), n(2, 0), n(2, 1), n(2, 2)};
        const int loc = p->uniformLocation("uNormalView");
        if (loc >= 0) gl->glUniformMatrix3fv(loc, 1, GL_FALSE, m3);
    }
    setMatrix(p, "uModelViewProj", modelView * proj);
    p->setUniformValue("uDiffuse", st.diffuse[0], st.diffuse[1], st.diffuse[2], st.diffuse[3]);
    p->setUniformValue("uSpecular", st.specular[0], st.specular[1], st.specular[2], st.specular[3]);
    p->setUniformValue("uEmissive", st.emissive[0], st.emissive[1], st.emissive[2], st.emissive[3]);
    p->setUniformValue("uShininess", st.shininess);
    p->setUniformValue("uLitBase", st.emissive[0] + st.ambient[0] * lightAmbient[0],
                       st.emissive[1] + st.ambient[1] * lightAmbient[1], st.emissive[2] + st.ambient[2] * lightAmbient[2]);
    p->setUniformValue("uLightDiffuse", lightDiffuse[0], lightDiffuse[1], lightDiffuse[2], 1.0f);
    p->setUniformValue("uAlphaFunc", st.alphaFunc);
    p->setUniformValue("uAlphaRef", st.alphaRef);

    // Texture and its coordinate matrix.
    if (tex) setMatrix(p, "uTexMat", ts->IsUseTransform() ? ts->GetTransform() : CMatrix4f());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    p->setUniformValue("uTex", 0);

    // Clip planes (world space) and filled cut faces.
    p->setUniformValue("uClipCount", st.clipCount);
    for (int i = 0; i < CStateSet::kMaxClipPlanes; ++i) {
        if (i < st.clipCount)
            gl->glEnable(GL_CLIP_DISTANCE0 + GLenum(i));
        else
            gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    }
    if (st.clipCount > 0) {
        const int loc = p->uniformLocation("uClip");
        gl->glUniform4fv(loc, st.clipCount, &st.clip[0][0]);
    }
    const bool cap = st.clipFill;
    if (cap) {
        // The cap faces along the first plane's normal, in view space.
        const CVec3f n = view.TransformVector({-st.clip[0][0], -st.clip[0][1], -st.clip[0][2]});
        p->setUniformValue("uCapNormal", n.x, n.y, n.z);
    }

    // Fixed-function state.
    if (st.blend) {
        gl->glEnable(GL_BLEND);
        if (st.blendMode == BLEND_ADD)
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl->glDisable(GL_BLEND);
    }
    if (st.depthTest) {
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GLenum(GL_NEVER + std::clamp(st.depthFunc, 0, 7)));
    } else {
        gl->glDisable(GL_DEPTH_TEST);
    }
    gl->glDepthMask(st.depthWrite ? GL_TRUE : GL_FALSE);
    if (cap || st.faceMode == FACE_BOTH) {
        gl->glDisable(GL_CULL_FACE);
    } else {
        gl->glEnable(GL_CULL_FACE);
        gl->glCullFace(st.faceMode == FACE_BACK ? GL_FRONT : GL_BACK);
    }
    gl->glLineWidth(std::max(1.0f, st.lineWidth));
    gl->glPointSize(std::max(1.0f, st.pointSize));
    if (st.stipple != 0xFFFF) {
        gl->glEnable(GL_LINE_STIPPLE);
        gl->glLineStipple(std::max(1, st.stippleFactor), st.stipple);
    } else {
        gl->glDisable(GL_LINE_STIPPLE);
    }
    if (st.offset) {
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glEnable(GL_POLYGON_OFFSET_LINE);
        gl->glPolygonOffset(st.offsetFactor, st.offsetUnits);
    } else {
        gl->glDisable(GL_POLYGON_OFFSET_FILL);
        gl->glDisable(GL_POLYGON_OFFSET_LINE);
    }
}

void CGLRenderer::Impl::DrawRenderable(CRenderable *r)
{
    GpuMesh *m = meshOf(r);
    if (!m || m->vertexCount == 0) return;
    RState st;
    if (curItem && (curItem->r == r)) {
        st = curItem->st;
    } else {
        st.Reset();
        if (r->GetStateSet()) st.Apply(*r->GetStateSet(), ~0u);
    }
    applyState(st, curWorld, m->flat);
    bindMesh(*m);
    const int type = r->GetPrimitiveType();
    if (m->indexCount > 0)
        gl->glDrawElements(glPrimitive(type), m->indexCount, GL_UNSIGNED_INT, nullptr);
    else
        gl->glDrawArrays(glPrimitive(type), 0, m->vertexCount);
    if (stats) ++stats->drawCalls;
}

void CGLRenderer::Impl::drawItem(const DrawItem &it)
{
    curItem = &it;
    curWorld = it.world;
    if (it.custom) {
        // Immediate-mode drawing: fixed-function matrices, no program.
        gl->glUseProgram(0);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPushMatrix();
        gl->glLoadMatrixf(proj.m);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPushMatrix();
        const CMatrix4f mv = it.world * view;
        gl->glLoadMatrixf(mv.m);
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        it.r->Render(this);
        gl->glPopAttrib();
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPopMatrix();
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPopMatrix();
        gl->glUseProgram(0);
    } else {
        it.r->Render(this);
    }
    curItem = nullptr;
}

void CGLRenderer::Impl::rebuildBatches()
{
    for (auto &b : batches) {
        gl->glDeleteBuffers(4, b.mesh.vbo);
        gl->glDeleteBuffers(1, &b.mesh.ibo);
    }
    batches.clear();
    members.clear();
    // Group the eligible items by state, primitive and priority.
    std::vector<const DrawItem *> cands;
    for (const DrawItem &it : items)
        if (!it.custom && !it.overlay && typeid(*it.r) == typeid(CPrimitiveRenderable) &&
            (it.r->GetPrimitiveType() == PRIM_TRIANGLES || it.r->GetPrimitiveType() == PRIM_LINES))
            cands.push_back(&it);
    std::stable_sort(cands.begin(), cands.end(), [](const DrawItem *a, const DrawItem *b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        if (a->r->GetPrimitiveType() != b->r->GetPrimitiveType()) return a->r->GetPrimitiveType() < b->r->GetPrimitiveType();
        return a->hash < b->hash;
    });
    std::vector<CVec3f> pos, nrm;
    std::vector<CVec2f> uv;
    std::vector<CColor> col;
    std::vector<uint32_t> idx;
    auto flush = [&](Batch &b) {
        if (b.members.size() >= 2) {
            upload(b.mesh, pos, nrm, uv, col, idx);
            const int bi = int(batches.size());
            for (size_t i = 0; i < b.members.size(); ++i) members[{b.members[i].node, b.members[i].r}] = {bi, int(i)};
            batches.push_back(std::move(b));
        }
        pos.clear(); nrm.clear(); uv.clear(); col.clear(); idx.clear();
    };
    Batch cur;
    bool open = false;
    for (const DrawItem *it : cands) {
        const auto *pr = static_cast<const CPrimitiveRenderable *>(it->r);
        const auto &vp = pr->GetVertexArray();
        if (vp.empty() || vp.size() > kMaxBatchVertices) continue;
        if (open && (cur.hash != it->hash || cur.prim != pr->GetPrimitiveType() || cur.priority != it->priority ||
                     pos.size() + vp.size() > kMaxBatchVertices)) {
            flush(cur);
            cur = Batch();
            open = false;
        }
        if (!open) {
            cur.st = it->st;
            cur.hash = it->hash;
            cur.prim = pr->GetPrimitiveType();
            cur.priority = it->priority;
            open = true;
        }
        const bool litBatch = cur.st.lighting != 0, texturedBatch = cur.st.texture != nullptr;
        const uint32_t base = uint32_t(pos.size());
        const CMatrix4f nm = it->world.Inverse().Transposed();
        const auto &vn = pr->GetNormalArray();
        const auto &vt = pr->GetTextureArray(0);
        const auto &vc = pr->GetColorArray();
        for (size_t i = 0; i < vp.size(); ++i) {
            const CVec3f p = it->world.TransformPoint(vp[i]);
            pos.push_back(p);
            cur.box.AddPoint(p);
            // Only the attributes the batch's state reads.
            if (litBatch) nrm.push_back(vn.size() == vp.size() ? nm.TransformVector(vn[i]).Normalized() : CVec3f());
            if (texturedBatch) uv.push_back(vt.size() == vp.size() ? vt[i] : CVec2f());
            if (cur.st.vertexColor) col.push_back(vc.size() == vp.size() ? vc[i] : CColor::White);
        }
        BatchMember m{it->node, it->r, it->world, pr->DataVersion(), it->hash, it->stateKey, GLsizei(idx.size()), 0, frame};
        const auto &ix = pr->GetIndexArray();
        if (ix.empty()) {
            for (uint32_t i = 0; i < vp.size(); ++i) idx.push_back(base + i);
        } else {
            for (uint32_t i : ix)
                if (i < vp.size()) idx.push_back(base + i);
        }
        m.count = GLsizei(idx.size()) - m.first;
        cur.members.push_back(m);
    }
    if (open) flush(cur);
}

void CGLRenderer::Impl::drawBatch(Batch &b)
{
    if (!inFrustum(b.box)) return;
    std::vector<GLsizei> counts;
    std::vector<const void *> offsets;
    int attached = 0;
    for (const BatchMember &m : b.members) {
        if (m.seenFrame != frame) continue;
        ++attached;
        const auto off = reinterpret_cast<const void *>(uintptr_t(m.first) * sizeof(uint32_t));
        if (!counts.empty() && reinterpret_cast<uintptr_t>(offsets.back()) + uintptr_t(counts.back()) * sizeof(uint32_t) ==
                                   reinterpret_cast<uintptr_t>(off)) {
            counts.back() += m.count;
        } else {
            counts.push_back(m.count);
            offsets.push_back(off);
        }
    }
    if (attached == 0) return;
    curWorld = CMatrix4f();
    applyState(b.st, curWorld, b.mesh.flat);
    bindMesh(b.mesh);
    if (counts.size() == 1)
        gl->glDrawElements(glPrimitive(b.prim), counts[0], GL_UNSIGNED_INT, offsets[0]);
    else
        gl->glMultiDrawElements(glPrimitive(b.prim), counts.data(), GL_UNSIGNED_INT, offsets.data(), GLsizei(counts.size()));
    if (stats) {
        ++stats->drawCalls;
        ++stats->batches;
        stats->batchedItems += attached;
    }
}

void CGLRenderer::Impl::background()
{
    const int type = curViewport->GetBackgroundType();
    const CColor c = curViewport->GetBackgroundColor(0);
    gl->glClearColor(c.Rf(), c.Gf(), c.Bf(), 1.0f);
    gl->glClearDepth(1.0);
    gl->glDepthMask(GL_TRUE);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (type != BG_GRADIENT && type != BG_SKY) return;
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);
    for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    // Corners: bottom left, bottom right, top left, top right (strip order).
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl->glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (int a = 1; a <= 2; ++a) gl->glDisableVertexAttribArray(GLuint(a));
    auto *sk = dynamic_cast<CSkyAtmosphere *>(curViewport->GetSky());
    if (type == BG_SKY && sk) {
        sky->bind();
        gl->glDisableVertexAttribArray(3);
        CMatrix4f inv = viewProj;
        inv.Invert();
        setMatrix(sky.get(), "uInvViewProj", inv);
        const CVec3f e = camera->Position();
        sky->setUniformValue("uEye", e.x, e.y, e.z);
        const CVec3f s = sk->GetSunDirection();
        sky->setUniformValue("uSun", s.x, s.y, s.z);
        sky->setUniformValue("uEnergy", sk->GetSunEnergy());
        sky->setUniformValue("uKMie", sk->GetKMie());
        sky->setUniformValue("uKRayleigh", sk->GetKRayleigh());
        sky->setUniformValue("uGamma", std::max(0.01f, sk->GetGamma()));
        sky->setUniformValue("uCover", sk->GetCloudCover());
        sky->setUniformValue("uNoiseScale", sk->GetNoiseScale());
        sky->setUniformValue("uNoiseWeight", sk->GetNoiseWeight());
        const CVec3f cc = sk->GetCloudColor(), gc = sk->GetGroundColor();
        sky->setUniformValue("uCloud", cc.x, cc.y, cc.z);
        sky->setUniformValue("uGround", gc.x, gc.y, gc.z);
    } else {
        const CColor tl = curViewport->GetBackgroundColor(0), tr = curViewport->GetBackgroundColor(1),
                     bl = curViewport->GetBackgroundColor(2), br = curViewport->GetBackgroundColor(3);
        const CColor cols[] = {bl, br, tl, tr};
        gl->glBindBuffer(GL_ARRAY_BUFFER, quadCol);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof(cols), cols, GL_STREAM_DRAW);
        gl->glEnableVertexAttribArray(3);
        gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
        gradient->bind();
    }
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(3);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLuint CGLRenderer::Impl::pictureTexture(const void *owner, const QString &key, const std::function<QImage()> &make,
                                         QSize *size)
{
    Picture &p = pictures[owner];
    p.tex.lastFrame = frame;
    if (!p.tex.id || p.key != key) {
        const QImage img = make().convertToFormat(QImage::Format_RGBA8888);
        if (img.isNull()) {
            p.key = key;
            p.tex.size = QSize();
            return 0;
        }
        if (!p.tex.id) gl->glGenTextures(1, &p.tex.id);
        gl->glBindTexture(GL_TEXTURE_2D, p.tex.id);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        p.key = key;
        p.tex.size = img.size();
    }
    if (size) *size = p.tex.size;
    return p.tex.size.isEmpty() ? 0 : p.tex.id;
}

void CGLRenderer::Impl::drawSprite(GLuint tex, const QRectF &r, float alpha)
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    // Quad in top-left pixel space; the image's first row at the top.
    const float x0 = float(r.left()), x1 = float(r.right()), y0 = float(r.top()), y1 = float(r.bottom());
    const float pos[] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    sprite->bind();
    setMatrix(sprite.get(), "uProj", pixelOrtho(W, H, true));
    setMatrix(sprite.get(), "uWorld", CMatrix4f());
    sprite->setUniformValue("uTextured", true);
    sprite->setUniformValue("uTex", 0);
    sprite->setUniformValue("uTint", 1.0f, 1.0f, 1.0f, alpha);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(pos), pos, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, spriteUv);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(uv), uv, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDisableVertexAttribArray(1);
    gl->glDisableVertexAttribArray(3);
    gl->glVertexAttrib4f(3, 1, 1, 1, 1);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CGLRenderer::Impl::drawScreenNodes()
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    std::stable_sort(screenNodes.begin(), screenNodes.end(),
                     [](CWorldPos2DNodeBase *a, CWorldPos2DNodeBase *b) { return a->GetPriority() < b->GetPriority(); });
    for (CWorldPos2DNodeBase *n : screenNodes) {
        const CVec4f c = viewProj.Transform(CVec4f(n->GetWorldAnchor(), 1.0f));
        if (c.w <= 0) continue; // behind the eye
        const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (c.y / c.w * 0.5f + 0.5f) * H;
        if (auto *text = dynamic_cast<CVectorText2D *>(n)) {
            const CBox3f pb = text->GetPixelBox();
            if (!pb.IsValid()) continue;
            const CColor col = text->GetEffectiveColor();
            const QString key = QStringLiteral("%1|%2|%3|%4").arg(text->GetText(), text->GetFontName()).arg(text->GetSize()).arg(col.ToInteger());
            QSize sz;
            const GLuint tex = pictureTexture(text, key, [&] {
                const float w = pb.Size().x / std::max(1e-3f, text->GetScaling().x);
                const float h = pb.Size().y / std::max(1e-3f, text->GetScaling().y);
                QImage img(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                QFont f(text->GetFontName().isEmpty() ? QStringLiteral("Noto Sans CJK SC") : text->GetFontName());
                f.setPixelSize(std::max(1, int(text->GetSize() + 0.5f)));
                p.setFont(f);
                p.setPen(QColor(col.r, col.g, col.b, col.a));
                p.drawText(img.rect(), Qt::AlignCenter, text->GetText());
                return img;
            }, &sz);
            if (!tex) continue;
            gl->glDisable(GL_DEPTH_TEST);
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
            gl->glDisable(GL_CULL_FACE);
            for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
            const QRectF r(px + pb.Min().x, H - (py + pb.Max().y), pb.Size().x, pb.Size().y);
            drawSprite(tex, r);
            continue;
        }
        // Vector graphics: the renderables in pixels around the anchor.
        const CMatrix4f world = CMatrix4f::Scaling({n->GetScaling().x, n->GetScaling().y, 1}) *
                                CMatrix4f::Translation({px + n->GetOffset().x, py + n->GetOffset().y, 0});
        const CMatrix4f savedView = view, savedProj = proj;
        view = CMatrix4f();
        proj = pixelOrtho(W, H, false);
        for (int i = 0; i < n->GetRenderableCount(); ++i) {
            CRenderable *r = n->GetRenderable(i);
            if (!r) continue;
            DrawItem it;
            it.r = r;
            it.node = n;
            it.world = world;
            it.st.Reset();
            if (r->GetStateSet()) it.st.Apply(*r->GetStateSet(), ~0u);
            if (n->GetNodeStateSet()) it.st.Apply(*n->GetNodeStateSet(), n->GetNodeStateSet()->SetMask());
            auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
            it.st.vertexColor = pr && pr->GetColorArray().size() == pr->GetVertexArray().size() && !pr->GetColorArray().empty();
            it.st.lighting = 0;
            it.st.depthTest = 0;
            it.st.clipCount = 0;
            it.st.clipFill = 0;
            curItem = &it;
            curWorld = world;
            if (typeid(*r) == typeid(CPrimitiveRenderable)) {
                GpuMesh *m = meshOf(r);
                if (m && m->vertexCount) {
                    applyState(it.st, world);
                    bindMesh(*m);
                    if (m->indexCount)
                        gl->glDrawElements(glPrimitive(r->GetPrimitiveType()), m->indexCount, GL_UNSIGNED_INT, nullptr);
                    else
                        gl->glDrawArrays(glPrimitive(r->GetPrimitiveType()), 0, m->vertexCount);
                }
            } else {
                drawItem(it);
            }
            curItem = nullptr;
        }
        view = savedView;
        proj = savedProj;
    }
}

void CGLRenderer::Impl::drawOverlays()
{
    const QSize vs(curViewport->Width(), curViewport->Height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    for (const auto &e : curViewport->GetOverlayElements()) {
        if (!e->IsShown()) continue;
        const QRectF r = e->Bounds(vs);
        if (r.isEmpty()) continue;
        const QString key = QStringLiteral("%1|%2x%3|%4,%5").arg(e->Version()).arg(vs.width()).arg(vs.height()).arg(r.width()).arg(r.height());
        CLayerElement *el = e.get();
        const GLuint tex = pictureTexture(el, key, [&] {
            QImage img(std::max(1, int(std::ceil(r.width()))), std::max(1, int(std::ceil(r.height()))), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.translate(-r.topLeft());
            el->Paint(p, vs);
            return img;
        }, nullptr);
        if (tex) drawSprite(tex, QRectF(r.topLeft(), QSizeF(std::ceil(r.width()), std::ceil(r.height()))));
    }
}

void CGLRenderer::Impl::drawAxes()
{
    if (!curViewport->IsViewAxesVisible()) return;
    const float H = float(curViewport->Height());
    const float size = std::max(24.0f, H / 12.0f);
    const float ox = size * 1.2f, oy = size * 1.2f;
    std::vector<float> pos;
    const CColor cols[] = {CColor::Red, CColor::Red, CColor::Green, CColor::Green, CColor::Blue, CColor::Blue};
    for (int a = 0; a < 3; ++a) {
        CVec3f axis;
        axis[a] = 1;
        const CVec3f v = view.TransformVector(axis);
        pos.insert(pos.end(), {ox, oy, 0, ox + v.x * size, oy + v.y * size, 0});
    }
    const float W = float(curViewport->Width());
    const CMatrix4f savedView = view, savedProj = proj;
    view = CMatrix4f();
    proj = pixelOrtho(W, H, false);
    RState st;
    st.Reset();
    st.lighting = 0;
    st.depthTest = 0;
    st.vertexColor = 1;
    st.lineWidth = 2;
    st.diffuse[0] = st.diffuse[1] = st.diffuse[2] = st.diffuse[3] = 1;
    applyState(st, CMatrix4f());
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pos.size() * sizeof(float)), pos.data(), GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineCol);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(cols), cols, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(3);
    gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    gl->glDisableVertexAttribArray(1);
    gl->glDisableVertexAttribArray(2);
    gl->glDrawArrays(GL_LINES, 0, 6);
    view = savedView;
    proj = savedProj;
    gl->glDisableVertexAttribArray(3);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CGLRenderer::Impl::drawAnchor(const CRenderExtras &x)
{
    if (!x.anchorVisible) return;
    const CVec4f c = viewProj.Transform(CVec4f(x.anchor, 1.0f));
    if (c.w <= 0) return;
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (1 - (c.y / c.w * 0.5f + 0.5f)) * H;
    const int s = std::max(4, int(x.anchorPixels));
    QSize sz;
    const GLuint tex = pictureTexture(&x, QStringLiteral("anchor%1").arg(s), [s] {
        QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(QPointF(s * 0.4, s * 0.4), s * 0.6);
        g.setColorAt(0, QColor(255, 200, 255));
        g.setColorAt(1, QColor(160, 32, 160));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        return img;
    }, &sz);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (tex) drawSprite(tex, QRectF(px - s / 2.0, py - s / 2.0, s, s));
}

void CGLRenderer::Impl::collectGarbage()
{
    if (frame % 60 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.lastFrame + kKeepFrames < frame) {
            gl->glDeleteBuffers(4, it->second.vbo);
            gl->glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.lastFrame + kKeepFrames < frame) {
            gl->glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.tex.lastFrame + kKeepFrames < frame) {
            gl->glDeleteTextures(1, &it->second.tex.id);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

void CGLRenderer::Render(CScene *sc, CViewport *vp, const CRenderExtras &extras)
{
    if (!m_ready || !vp || !vp->GetCamera()) return;
    CStopwatch watch;
    m_stats = CRenderStats();
    Impl &x = *d;
    x.stats = &m_stats;
    x.batching = m_batching;
    x.frameBegin(sc, vp);
    QOpenGLFunctions_3_3_Compatibility *gl = m_gl;
    gl->glViewport(0, 0, vp->Width(), vp->Height());
    gl->glDisable(GL_SCISSOR_TEST);
    x.background();
    if (sc) Collector(x).visit(sc->GetRootNode());
    // Rebuild batches while the package is on and enough is unbatched.
    const uint64_t structure = SceneStamp::Structure();
    if (m_batching && x.eligibleUnbatched >= 16 && x.eligibleUnbatched * 20 >= x.eligible) {
        x.rebuildBatches();
        x.lastStructure = structure;
        // Items that went into batches are drawn by them from now on.
        std::vector<DrawItem> rest;
        for (DrawItem &it : x.items)
            if (!x.members.count({it.node, it.r})) rest.push_back(std::move(it));
        x.items.swap(rest);
    }
    m_stats.items = int(std::count_if(x.items.begin(), x.items.end(), [](const DrawItem &it) { return !it.culled; }));

    // Buckets.
    std::vector<const DrawItem *> opaque, transparent, overlay, custom;
    for (const DrawItem &it : x.items) {
        if (it.culled)
            continue;
        if (it.custom)
            custom.push_back(&it);
        else if (it.overlay)
            overlay.push_back(&it);
        else if (it.st.IsTransparent())
            transparent.push_back(&it);
        else
            opaque.push_back(&it);
    }
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem *a, const DrawItem *b) {
        return a->priority != b->priority ? a->priority < b->priority : a->hash < b->hash;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem *a, const DrawItem *b) {
        return a->priority != b->priority ? a->priority < b->priority : a->depth < b->depth;
    });
    auto byPriority = [](const DrawItem *a, const DrawItem *b) { return a->priority < b->priority; };
    std::stable_sort(overlay.begin(), overlay.end(), byPriority);
    std::stable_sort(custom.begin(), custom.end(), byPriority);

    // Opaque items and batches in priority order.
    std::vector<size_t> order(x.batches.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x.batches[a].priority < x.batches[b].priority; });
    size_t bi = 0;
    for (const DrawItem *it : opaque) {
        while (bi < order.size() && x.batches[order[bi]].priority <= it->priority) x.drawBatch(x.batches[order[bi++]]);
        x.drawItem(*it);
    }
    while (bi < order.size()) x.drawBatch(x.batches[order[bi++]]);
    for (const DrawItem *it : transparent) x.drawItem(*it);
    for (const DrawItem *it : overlay) x.drawItem(*it);
    for (const DrawItem *it : custom) x.drawItem(*it);
    x.drawScreenNodes();
    x.drawOverlays();
    x.drawAnchor(extras);
    x.drawAxes();

    // Leave a clean state for Qt's painting.
    gl->glUseProgram(0);
    gl->glDisable(GL_LINE_STIPPLE);
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glDisable(GL_POLYGON_OFFSET_LINE);
    for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    for (GLuint a = 0; a < 4; ++a) gl->glDisableVertexAttribArray(a);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDepthMask(GL_TRUE);
    gl->glDisable(GL_BLEND);
    x.collectGarbage();
    x.stats = nullptr;
    m_stats.cpuMs = watch.ElapsedMs();
}

CImage *CGLRenderer::RenderToImage(CScene *sc, CViewport *vp, int w, int h, const CRenderExtras &extras)
{
    if (!m_ready || !vp || w <= 0 || h <= 0) return nullptr;
    GLint maxSize = 0;
    m_gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (w > maxSize || h > maxSize) {
        qCWarning(lcVgxGl) << "offscreen size" << w << "x" << h << "exceeds" << maxSize;
        return nullptr;
    }
    GLint prevFbo = 0;
    m_gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    // Sampling as the windows have it, so frames match the view.
    const int samples = std::max(0, QSurfaceFormat::defaultFormat().samples());
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(samples);
    QOpenGLFramebufferObject target(w, h, format);
    if (!target.isValid()) {
        qCWarning(lcVgxGl) << "offscreen buffer of" << w << "x" << h << "could not be made";
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
        return nullptr;
    }
    const int oldW = vp->Width(), oldH = vp->Height(), oldX = vp->X(), oldY = vp->Y();
    vp->SetRect(0, 0, w, h);
    target.bind();
    Render(sc, vp, extras);
    std::unique_ptr<QOpenGLFramebufferObject> resolved;
    if (samples > 0) {
        resolved = std::make_unique<QOpenGLFramebufferObject>(w, h);
        QOpenGLFramebufferObject::blitFramebuffer(resolved.get(), &target, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        resolved->bind();
    } else {
        target.bind();
    }
    auto *img = new CImage(w, h);
    m_gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl->glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, img->Data());
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    vp->SetRect(oldX, oldY, oldW, oldH);
    return img;
}

} // namespace vgx
