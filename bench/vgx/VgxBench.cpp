// 3D layer speed: frame time of 10,000 boxes against a minimal OpenGL
// program drawing the same triangles from one buffer (each on its own, and
// alternating frame by frame); animated frames (10 % and all boxes moving,
// 1,000 changing colour, 1,000 changing transparency) against a minimal
// instanced program making the same per-frame updates, alternating; picking
// among 100,000 elements, and SetTransform on 10,000 nodes; frames of a
// generated building of 100,000 varied elements, all animated, against the
// minimal program drawing all its triangles.
// Run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.
#include <vgx/CGLRenderer.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CStopwatch.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>

#include "GeneratedBuilding.h"
#include "PickTargets.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Compatibility>
#include <QOpenGLShaderProgram>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace vgx;

namespace {

// Size of the shared framebuffer and of every viewport here. Both sides of a comparison must fill
// the same number of pixels, or their ratio would also measure the difference in picture size.
constexpr int kW = 1280, kH = 720;

// Unit cube as 12 triangles with flat normals (24 vertices).
void cube(std::vector<CVec3f> &pos, std::vector<CVec3f> &nrm, std::vector<uint32_t> &idx)
{
    // Adds the square with corner o and edges u and v as two triangles over four new vertices,
    // which no other face shares because each face needs its own flat normal. Each call below
    // orders the edges so that u cross v points along n, which winds the triangles
    // counter-clockwise seen from outside. The first index s is read before the insert: the second
    // face starts at 4 and gets 4, 5, 6 and 4, 6, 7.
    auto face = [&](CVec3f o, CVec3f u, CVec3f v, CVec3f n) {
        const uint32_t s = uint32_t(pos.size());
        pos.insert(pos.end(), {o, o + u, o + u + v, o + v});
        nrm.insert(nrm.end(), {n, n, n, n});
        idx.insert(idx.end(), {s, s + 1, s + 2, s, s + 2, s + 3});
    };
    const CVec3f X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), O(0, 0, 0);
    face(O, Y, X, {0, 0, -1});
    face(Z, X, Y, {0, 0, 1});
    face(O, X, Z, {0, -1, 0});
    face(Y, Z, X, {0, 1, 0});
    face(O, Z, Y, {-1, 0, 0});
    face(X, Y, Z, {1, 0, 0});
}

CMatrix4f placement(int i, int perRow)
{
    // Columns and rows are 1.5 apart and boxes 0.8 wide, so neighbours never touch. Box 250 with
    // 100 per row is in column 50 of row 2, at x = 75, y = 3, and is 0.5 + 5 * 0.2 = 1.5 high. In
    // a matrix product the left factor acts first, so the offset is not scaled.
    const float x = float(i % perRow) * 1.5f, y = float(i / perRow) * 1.5f;
    return CMatrix4f::Scaling({0.8f, 0.8f, 0.5f + float(i % 7) * 0.2f}) * CMatrix4f::Translation({x, y, 0});
}

// The one OpenGL context of the program with its offscreen target. Init goes from surface to
// context to functions to framebuffer, because each step needs the one before, and leaves the
// context current for all later drawing. The function table f belongs to the context and is not
// deleted here.
struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    QOpenGLFunctions_3_3_Compatibility *f = nullptr;
    bool Init() {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create() || !context.makeCurrent(&surface)) return false;
        f = context.versionFunctions<QOpenGLFunctions_3_3_Compatibility>();
        if (!f || !f->initializeOpenGLFunctions()) return false;
        QOpenGLFramebufferObjectFormat fmt;
        // A Qt framebuffer object has no depth buffer unless asked for one, and without it the
        // depth test of both programs would have no effect.
        fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        fbo = std::make_unique<QOpenGLFramebufferObject>(kW, kH, fmt);
        return fbo->isValid();
    }
};

// CPU time of the whole process (the software rasteriser's threads too).
double processCpuMs()
{
    // This clock adds up all threads, so it can run faster than wall time: four threads busy for
    // 10 ms add 40 ms. Only differences between two readings mean anything here.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Points at the Gl that lives in main and is set there before any benchmark runs. The fixtures
// below use it in Init, Draw and, for the minimal programs, their destructors, so they must not
// outlive it.
Gl *g_gl = nullptr;

// Scene of n boxes, each its own node with its transform, sharing one state.
CRefPtr<CScene> boxScene(int n)
{
    CRefPtr<CScene> scene = new CScene;
    std::vector<CVec3f> pos, nrm;
    std::vector<uint32_t> idx;
    cube(pos, nrm, idx);
    CRefPtr<CStateSet> state = new CStateSet;
    state->SetMaterial(CColor(180, 160, 120));
    // boxGrid, movedPlacement and MinimalAnimation use the same 100 per row. Changing it here
    // alone would make the two sides draw different scenes.
    const int perRow = 100;
    for (int i = 0; i < n; ++i) {
        auto *node = new CVisualNode;
        auto *r = new CPrimitiveRenderable;
        r->SetVertexArray(pos);
        r->SetNormalArray(nrm);
        r->SetIndexArray(idx);
        r->SetStateSet(state.get());
        node->AddRenderable(r);
        node->SetTransform(placement(i, perRow));
        // The ID is the box number, and children are added in the same order. LayerAnimation picks
        // nodes by child index and later recomputes their placement from the ID, so the two must
        // agree.
        node->SetID(i);
        scene->GetRootNode()->AddChild(node);
    }
    return scene;
}

// Looks at the middle of the box from a fixed direction, with z up, and then zooms to fit it. Both
// sides aim through this function, so equal boxes give them equal cameras and the same picture to
// fill.
void aimAt(CViewport *vp, const CBox3f &box)
{
    vp->SetSize(kW, kH);
    vp->GetCamera()->LookAt(box.Center() + CVec3f(-60, -90, 110), box.Center(), {0, 0, 1});
    CCameraHelper::ZoomToBox(vp->GetCamera(), box);
}


// The layer drawing the 10,000-box scene, batches built by a first frame.
struct LayerFrame {
    CRefPtr<CScene> scene = boxScene(10000);
    CRefPtr<CViewport> vp = new CViewport;
    CGLRenderer renderer;
    bool Init() {
        // The minimal program draws no axes, so they would be work for one side only.
        vp->SetViewAxesVisible(false);
        aimAt(vp.get(), scene->GetSafeBoundingBox());
        if (!renderer.Initialize()) return false;
        // Draw does not bind the target again; it relies on this binding, which the minimal
        // programs make too, to the same framebuffer.
        g_gl->fbo->bind();
        Draw(); // builds the batches
        return true;
    }
    void Draw() {
        renderer.Render(scene.get(), vp.get());
        g_gl->f->glFinish();
    }
    // The renderer's resources go while the context is still current, since the fixture is a local
    // of a benchmark function and ends before Gl does.
    ~LayerFrame() { renderer.ReleaseResources(); }
};

// The vertices are already in world space, so one matrix serves the whole mesh and normals need
// only the turn into view space. Locations 0 and 1 are the ones MinimalFrame::Draw sets up.
const char *kVs = R"(#version 330 compatibility
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uView;
out vec3 vN;
void main() { vN = mat3(uView) * aNormal; gl_Position = uMvp * vec4(aPos, 1.0); }
)";
const char *kFs = R"(#version 330 compatibility
in vec3 vN;
out vec4 c;
void main() { float d = abs(normalize(vN).z); c = vec4(vec3(0.7, 0.63, 0.47) * (0.12 + d), 1.0); }
)";

// World-space triangles with their normals.
struct WorldMesh {
    std::vector<CVec3f> pos, nrm;
    std::vector<uint32_t> idx;
    CBox3f box;
    void add(const std::vector<CVec3f> &p, const std::vector<CVec3f> &n, const std::vector<uint32_t> &ix,
             const CMatrix4f &m) {
        // Indices of the added mesh count from its own first vertex, so they are shifted by the
        // vertices already present. With cubes of 24 vertices the second box has base 24 and its
        // index 5 becomes 29. All 10,000 boxes make 240,000 vertices and 360,000 indices, which is
        // 120,000 triangles.
        const uint32_t base = uint32_t(pos.size());
        for (size_t k = 0; k < p.size(); ++k) {
            pos.push_back(m.TransformPoint(p[k]));
            // Normals are taken over without the matrix. For the boxes of boxGrid that is exact,
            // as scaling along the axes and shifting leave the direction of axis-aligned faces
            // unchanged.
            nrm.push_back(n[k]);
            box.AddPoint(pos.back());
        }
        for (uint32_t k : ix) idx.push_back(base + k);
    }
};

// The 10,000 boxes of boxScene.
WorldMesh boxGrid()
{
    std::vector<CVec3f> pos, nrm;
    std::vector<uint32_t> idx;
    cube(pos, nrm, idx);
    WorldMesh w;
    for (int i = 0; i < 10000; ++i) w.add(pos, nrm, idx, placement(i, 100));
    return w;
}

// The minimal program: the same world-space triangles in one buffer, one
// draw call. Like the layer it draws one frame before being timed (shader
// compilation and buffer checks of the first draw are not frame costs).
struct MinimalFrame {
    QOpenGLShaderProgram prog;
    GLuint b[3] = {0, 0, 0};
    GLsizei indexCount = 0;
    CMatrix4f view, mvp;
    bool Init() {
        const WorldMesh mesh = boxGrid();
        // This viewport exists only to work out a camera. The other Init copies the matrices it
        // needs, so the viewport may go when this function returns.
        CRefPtr<CViewport> vp = new CViewport;
        aimAt(vp.get(), mesh.box);
        return Init(mesh, *vp->GetCamera());
    }
    bool Init(const WorldMesh &mesh, const CCamera &camera) {
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        if (!prog.addShaderFromSourceCode(QOpenGLShader::Vertex, kVs) ||
            !prog.addShaderFromSourceCode(QOpenGLShader::Fragment, kFs) || !prog.link())
            return false;
        f->glGenBuffers(3, b);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[0]);
        // Twelve bytes a vertex means that CVec3f must stay three packed floats. The attribute
        // pointers in Draw use stride 0 and rest on the same layout.
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.pos.size() * 12), mesh.pos.data(), GL_STATIC_DRAW);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[1]);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.nrm.size() * 12), mesh.nrm.data(), GL_STATIC_DRAW);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b[2]);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.idx.size() * 4), mesh.idx.data(), GL_STATIC_DRAW);
        indexCount = GLsizei(mesh.idx.size());
        view = camera.GetViewMatrix();
        // View comes first because the left factor is applied first. The matrix is uploaded
        // untransposed, so the shader reads its rows as columns and can multiply the vector from
        // the right.
        mvp = view * camera.GetProjectionMatrix();
        g_gl->fbo->bind();
        Draw();
        return true;
    }
    void Draw() {
        // Sets every state it depends on and unbinds its arrays and buffers at the end, because in
        // the alternating benchmarks the layer's renderer draws in the same context between two
        // calls. A state left over from one side would change the picture or the cost of the
        // other.
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        f->glViewport(0, 0, kW, kH);
        f->glClearColor(0.5f, 0.6f, 0.7f, 1);
        f->glEnable(GL_DEPTH_TEST);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        prog.bind();
        f->glUniformMatrix4fv(prog.uniformLocation("uMvp"), 1, GL_FALSE, mvp.m);
        f->glUniformMatrix4fv(prog.uniformLocation("uView"), 1, GL_FALSE, view.m);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[0]);
        f->glEnableVertexAttribArray(0);
        f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[1]);
        f->glEnableVertexAttribArray(1);
        f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b[2]);
        f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        f->glFinish();
        prog.release();
        f->glDisableVertexAttribArray(0);
        f->glDisableVertexAttribArray(1);
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~MinimalFrame() {
        // The names stay 0 until glGenBuffers has run, so after a failed shader build there is
        // nothing to delete.
        if (b[0]) g_gl->f->glDeleteBuffers(3, b);
    }
};

// The reporter in main finds this result by the word "Layer" in its name, and the next one by
// "MinimalGL". Renaming either, or giving another benchmark such a name, breaks the printed ratio.
void BM_Frame10kBoxesLayer(benchmark::State &state)
{
    LayerFrame layer;
    if (!layer.Init()) {
        state.SkipWithError("renderer");
        return;
    }
    for (auto _ : state) layer.Draw();
    const CRenderStats &st = layer.renderer.Stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["batchedItems"] = st.batchedItems;
    state.counters["cpuMs"] = st.cpuMs;
    state.SetLabel("10,000 boxes, 120,000 triangles, 1280x720");
}

void BM_Frame10kBoxesMinimalGL(benchmark::State &state)
{
    MinimalFrame minimal;
    if (!minimal.Init()) {
        state.SkipWithError("minimal program");
        return;
    }
    for (auto _ : state) minimal.Draw();
    state.SetLabel("the same triangles, one buffer, one draw");
}

// Both frames in turn, so that on a shared machine both see the same load:
// times each side (wall and CPU of all threads; each frame ends with
// glFinish, so the rasteriser's work falls to the side that asked for it)
// and reports both and their ratios.
template <class Layer, class Minimal> void alternate(benchmark::State &state, Layer &&layer, Minimal &&minimal)
{
    // The benchmark library's own time for an iteration covers both frames together, so the sides
    // can be told apart only by these sums. They are added up here and reported as counters after
    // the loop.
    double layerMs = 0, minimalMs = 0, layerCpu = 0, minimalCpu = 0;
    for (auto _ : state) {
        // The CPU clock is read outside the span of the stopwatch, so that reading it is not
        // counted as wall time of the frame.
        double c = processCpuMs();
        CStopwatch w;
        layer();
        layerMs += w.ElapsedMs();
        layerCpu += processCpuMs() - c;
        c = processCpuMs();
        CStopwatch w2;
        minimal();
        minimalMs += w2.ElapsedMs();
        minimalCpu += processCpuMs() - c;
    }
    const double n = double(state.iterations());
    state.counters["layerMs"] = layerMs / n;
    state.counters["minimalMs"] = minimalMs / n;
    // A ratio of the totals, not a mean of per-frame ratios, so one slow frame weighs by its
    // length: 300 ms against 200 ms over 20 frames gives 15 ms, 10 ms and 1.5.
    state.counters["ratio"] = layerMs / minimalMs;
    state.counters["layerCpuMs"] = layerCpu / n;
    state.counters["minimalCpuMs"] = minimalCpu / n;
    state.counters["cpuRatio"] = layerCpu / minimalCpu;
}

void BM_Frame10kBoxesInterleaved(benchmark::State &state)
{
    LayerFrame layer;
    MinimalFrame minimal;
    if (!layer.Init() || !minimal.Init()) {
        state.SkipWithError("GL");
        return;
    }
    alternate(state, [&] { layer.Draw(); }, [&] { minimal.Draw(); });
    state.SetLabel("layer and minimal frames alternating");
}


// ------------------------------------------------------------ animated frames

// What changes from frame to frame. The changing boxes are spread over the
// scene (every tenth one for 1,000 of 10,000).
enum class Change { Move10, MoveAll, Colour1000, Alpha1000 };

// Both animations choose their boxes by this test, so they always update the same ones. Box 20
// changes in every mode, box 21 only under MoveAll.
bool changes(Change c, int box)
{
    return c == Change::MoveAll || box % 10 == 0;
}

CMatrix4f movedPlacement(int box, int frame)
{
    // The position follows from box and frame alone and never from the last position, so nothing
    // accumulates and both sides reach the same place from their own frame counters. The shift is
    // the right factor and thus in world units, at most 0.4 up or down whatever the height of the
    // box.
    const float lift = 0.4f * std::sin(float(frame) * 0.3f + float(box) * 0.7f);
    return placement(box, 100) * CMatrix4f::Translation({0, 0, lift});
}

CColor frameColour(int box, int frame, bool translucent)
{
    // The remainders keep each channel within a byte: red 60 to 249, green 51 to 200, blue 90 to
    // 249, and alpha 60 to 199, so a translucent box never becomes opaque. Box 10 in frame 1 has t
    // = 17 and gets (77, 183, 141) with alpha 145.
    const int t = frame * 7 + box;
    return CColor(uint8_t(60 + t % 190), uint8_t(200 - t % 150), uint8_t(90 + (t * 3) % 160),
                  uint8_t(translucent ? 60 + (t * 5) % 140 : 255));
}

// The layer: nodes get new transforms, or node state sets a new colour,
// as the compositor writes them.
struct LayerAnimation {
    Change change;
    LayerFrame layer;
    // Plain pointers to the nodes that change, collected once so that the search is not timed. The
    // scene in layer keeps the nodes alive.
    std::vector<CSceneNode *> nodes;
    int frame = 0;
    explicit LayerAnimation(Change c) : change(c) {}
    bool Init() {
        if (!layer.Init()) return false;
        CGroupNode *root = layer.scene->GetRootNode();
        for (int i = 0; i < root->NumChildren(); ++i)
            if (changes(change, i)) nodes.push_back(root->GetChild(i));
        Frame(); // the first changed frame settles what is drawn on its own
        return true;
    }
    void Update() {
        ++frame;
        for (CSceneNode *n : nodes) {
            const int box = n->GetID();
            if (change == Change::Move10 || change == Change::MoveAll) {
                n->SetTransform(movedPlacement(box, frame));
            } else {
                // All boxes share one state set through their renderables, so a colour written
                // there would show on all 10,000. The node's own state set limits it to this box.
                CStateSet *s = n->GetOrCreateNodeStateSet();
                const bool translucent = change == Change::Alpha1000;
                s->SetDiffuse(frameColour(box, frame, translucent));
                // Blending has to be switched on only once per node. Init runs frame 1, so this
                // falls outside the timed frames, which then change nothing but the colour. Depth
                // writes go off so that a translucent box does not hide what is drawn behind it
                // later.
                if (translucent && frame == 1) {
                    s->SetSceneBlending(BLEND_ALPHA);
                    s->SetDepthWriteEnabled(false);
                }
            }
        }
    }
    void Frame() {
        Update();
        layer.Draw();
    }
};

// The world matrix arrives as four vectors at locations 4 to 7, because an attribute holds at most
// four floats; bindInstances must use the same numbers. Taking them as columns matches the
// untransposed upload of the uniforms.
const char *kInstancedVs = R"(#version 330 compatibility
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec4 aWorld0;
layout(location = 5) in vec4 aWorld1;
layout(location = 6) in vec4 aWorld2;
layout(location = 7) in vec4 aWorld3;
layout(location = 8) in vec4 aColour;
uniform mat4 uViewProj;
uniform mat4 uView;
out vec3 vN;
out vec4 vColour;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    // Normals by the cofactors of the 3x3 part: the inverse transpose up
    // to a factor, which normalising in the fragment shader takes out.
    mat3 m = mat3(world);
    vN = mat3(uView) * (mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])) * aNormal);
    vColour = aColour;
    gl_Position = uViewProj * (world * vec4(aPos, 1.0));
}
)";
// Lights like the plain fragment shader, but takes colour and alpha from the instance. Alpha has
// an effect only in the blended draw.
const char *kInstancedFs = R"(#version 330 compatibility
in vec3 vN;
in vec4 vColour;
out vec4 c;
void main() { float d = abs(normalize(vN).z); c = vec4(vColour.rgb * (0.12 + d), vColour.a); }
)";

// The minimal program for the same updates: one cube, a matrix and a colour
// per instance in buffers rewritten every frame, one instanced draw (two
// with translucent boxes: the opaque ones first, then the rest blended).
struct MinimalAnimation {
    Change change;
    QOpenGLShaderProgram prog;
    GLuint b[5] = {0, 0, 0, 0, 0}; // positions, normals, indices, matrices, colours
    GLsizei indexCount = 0;
    CMatrix4f view, viewProj;
    std::vector<CMatrix4f> worlds;
    std::vector<CColor> colours;
    std::vector<int> slotBox; // box drawn by each instance; changing boxes last
    int firstChanging = 0;
    int frame = 0;
    explicit MinimalAnimation(Change c) : change(c) {}
    bool Init() {
        std::vector<CVec3f> pos, nrm;
        std::vector<uint32_t> idx;
        cube(pos, nrm, idx);
        CBox3f box;
        // Boxes that stay as they are fill the front slots and the changing ones the back, so that
        // one contiguous range per buffer is rewritten each frame. When every tenth box changes,
        // firstChanging is 9000, slot 9000 holds box 0 and slot 9001 box 10; under MoveAll
        // firstChanging is 0.
        for (int i = 0; i < 10000; ++i)
            if (!changes(change, i)) slotBox.push_back(i);
        firstChanging = int(slotBox.size());
        for (int i = 0; i < 10000; ++i)
            if (changes(change, i)) slotBox.push_back(i);
        for (int box0 : slotBox) {
            worlds.push_back(placement(box0, 100));
            colours.push_back(CColor(180, 160, 120));
            // The bounds come from the boxes at rest, before any movement, so that the camera is
            // aimed at the same grid as the layer's.
            for (const CVec3f &p : pos) box.AddPoint(worlds.back().TransformPoint(p));
        }
        CRefPtr<CViewport> vp = new CViewport;
        aimAt(vp.get(), box);
        view = vp->GetCamera()->GetViewMatrix();
        viewProj = view * vp->GetCamera()->GetProjectionMatrix();
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        if (!prog.addShaderFromSourceCode(QOpenGLShader::Vertex, kInstancedVs) ||
            !prog.addShaderFromSourceCode(QOpenGLShader::Fragment, kInstancedFs) || !prog.link())
            return false;
        f->glGenBuffers(5, b);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[0]);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pos.size() * 12), pos.data(), GL_STATIC_DRAW);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[1]);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nrm.size() * 12), nrm.data(), GL_STATIC_DRAW);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b[2]);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        indexCount = GLsizei(idx.size());
        f->glBindBuffer(GL_ARRAY_BUFFER, b[3]);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(worlds.size() * sizeof(CMatrix4f)), worlds.data(), GL_DYNAMIC_DRAW);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[4]);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size() * sizeof(CColor)), colours.data(), GL_DYNAMIC_DRAW);
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        g_gl->fbo->bind();
        // One frame before timing, as in LayerAnimation::Init. It also brings this counter to 1
        // like the other one, so both sides show the same step in every timed pair.
        Frame();
        return true;
    }
    void Update() {
        ++frame;
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        const int n = int(slotBox.size());
        // A mode touches either the matrices or the colours, never both, and the other buffer
        // keeps what Init put there.
        if (change == Change::Move10 || change == Change::MoveAll) {
            for (int s = firstChanging; s < n; ++s) worlds[size_t(s)] = movedPlacement(slotBox[size_t(s)], frame);
            f->glBindBuffer(GL_ARRAY_BUFFER, b[3]);
            // Uploads just the changing tail. For 1,000 moving boxes it starts after 9,000
            // matrices and is 1,000 long. Box 0 changes in every mode, so the range is never empty
            // and the element whose address is taken exists.
            f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(firstChanging) * sizeof(CMatrix4f)),
                               GLsizeiptr(size_t(n - firstChanging) * sizeof(CMatrix4f)), &worlds[size_t(firstChanging)]);
        } else {
            for (int s = firstChanging; s < n; ++s)
                colours[size_t(s)] = frameColour(slotBox[size_t(s)], frame, change == Change::Alpha1000);
            f->glBindBuffer(GL_ARRAY_BUFFER, b[4]);
            f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(firstChanging) * sizeof(CColor)),
                               GLsizeiptr(size_t(n - firstChanging) * sizeof(CColor)), &colours[size_t(firstChanging)]);
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Instance attributes from instance first on.
    void bindInstances(int first) {
        // OpenGL 3.3 has no draw call that starts at a given instance, so the start is moved by
        // pointing the attributes further into the buffers. Draw must therefore call this again
        // before its second draw.
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        f->glBindBuffer(GL_ARRAY_BUFFER, b[3]);
        for (GLuint c = 0; c < 4; ++c) {
            f->glEnableVertexAttribArray(4 + c);
            f->glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(CMatrix4f),
                                     reinterpret_cast<const void *>(size_t(first) * sizeof(CMatrix4f) + c * 16));
            // A divisor of 1 advances the attribute once per box instead of once per vertex;
            // without it the 24 corners of a cube would read 24 different matrices.
            f->glVertexAttribDivisor(4 + c, 1);
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, b[4]);
        f->glEnableVertexAttribArray(8);
        // Four bytes a colour, normalised so that 255 reaches the shader as 1.0. CColor has to
        // stay four bytes in the order red, green, blue, alpha.
        f->glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, reinterpret_cast<const void *>(size_t(first) * 4));
        f->glVertexAttribDivisor(8, 1);
    }
    void Draw() {
        QOpenGLFunctions_3_3_Compatibility *f = g_gl->f;
        f->glViewport(0, 0, kW, kH);
        f->glClearColor(0.5f, 0.6f, 0.7f, 1);
        f->glEnable(GL_DEPTH_TEST);
        // Clearing the depth buffer obeys the depth mask. If it were still off from a translucent
        // draw, the depths of the last frame would remain and hide parts of this one.
        f->glDepthMask(GL_TRUE);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        prog.bind();
        f->glUniformMatrix4fv(prog.uniformLocation("uViewProj"), 1, GL_FALSE, viewProj.m);
        f->glUniformMatrix4fv(prog.uniformLocation("uView"), 1, GL_FALSE, view.m);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[0]);
        f->glEnableVertexAttribArray(0);
        f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        f->glBindBuffer(GL_ARRAY_BUFFER, b[1]);
        f->glEnableVertexAttribArray(1);
        f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b[2]);
        const int n = int(slotBox.size());
        const bool blended = change == Change::Alpha1000;
        // With translucent boxes the first draw stops at firstChanging and covers the 9,000 opaque
        // ones; otherwise it takes all slots and there is no second draw.
        const int opaque = blended ? firstChanging : n;
        bindInstances(0);
        f->glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, opaque);
        if (blended) {
            f->glEnable(GL_BLEND);
            f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // The translucent boxes are still tested against the opaque ones but leave no depth,
            // so they do not cut each other out. They are drawn in slot order, not sorted by
            // distance.
            f->glDepthMask(GL_FALSE);
            bindInstances(firstChanging);
            f->glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, n - firstChanging);
            f->glDisable(GL_BLEND);
            f->glDepthMask(GL_TRUE);
        }
        f->glFinish();
        prog.release();
        // Divisors outlast the draw just as enabled arrays do. The layer's renderer comes next in
        // the same context, and an attribute it uses per vertex would otherwise stand still for a
        // whole instance.
        for (GLuint a : {0u, 1u, 4u, 5u, 6u, 7u, 8u}) {
            f->glVertexAttribDivisor(a, 0);
            f->glDisableVertexAttribArray(a);
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    void Frame() {
        Update();
        Draw();
    }
    ~MinimalAnimation() {
        if (b[0]) g_gl->f->glDeleteBuffers(5, b);
    }
};

// Layer and minimal frames alternating, each with its per-frame updates.
void BM_Animated(benchmark::State &state, Change change, const char *label)
{
    LayerAnimation layer(change);
    MinimalAnimation minimal(change);
    if (!layer.Init() || !minimal.Init()) {
        state.SkipWithError("GL");
        return;
    }
    // Each call advances its own side by one frame, so the updates are part of the measured time
    // on both sides.
    alternate(state, [&] { layer.Frame(); }, [&] { minimal.Frame(); });
    const CRenderStats &st = layer.layer.renderer.Stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.SetLabel(label);
}

// ------------------------------------------------------------ a large building

// The generated building of 100,000 varied elements (round columns and the
// fittings share their meshes, beams, slabs and walls are baked in place;
// five materials), animated as a play does it: every element gets a new
// transform every frame and every tenth a new colour. Seen whole (zoomed to
// all) or from close by, outside a corner at the fourth storey. Against the
// minimal program drawing every triangle of the still building once.
constexpr int kBuildingElements = 100000;

void aimAtBuilding(CViewport *vp, const CBox3f &box, bool close)
{
    // The whole view uses the common aim. The close view must not pass through it, since zooming
    // to the box would move the camera back out.
    if (!close) {
        aimAt(vp, box);
        return;
    }
    vp->SetSize(kW, kH);
    vp->GetCamera()->LookAt(box.m_min + CVec3f(-10, -16, 14), box.m_min + CVec3f(36, 24, 10), {0, 0, 1});
    // The camera stands about 23.5 units from the corner of the box, so a far plane at twice the
    // diagonal reaches the opposite corner of any box with a longer diagonal than that.
    vp->GetCamera()->SetNearFar(0.5f, 2 * box.Diagonal());
}

struct BuildingLayer {
    CRefPtr<CScene> scene = new CScene;
    std::vector<testsupport::BuildingElement> elements;
    CRefPtr<CViewport> vp = new CViewport;
    CGLRenderer renderer;
    int frame = 0;
    bool Init(bool close, bool culling, bool package) {
        testsupport::BuildingLayout layout;
        layout.elements = kBuildingElements;
        elements = testsupport::generateBuilding(*scene, layout);
        vp->SetViewAxesVisible(false);
        aimAtBuilding(vp.get(), scene->GetSafeBoundingBox(), close);
        if (!renderer.Initialize()) return false;
        renderer.SetCullingEnabled(culling);
        g_gl->fbo->bind();
        Draw(); // builds the batches
        // Set after the first draw, which ran with the renderer's initial batching, so the changed
        // frame below is the first one drawn with the requested setting.
        renderer.SetBatchingEnabled(package);
        Frame(); // the first changed frame settles what is drawn on its own
        return true;
    }
    void Draw() {
        renderer.Render(scene.get(), vp.get());
        g_gl->f->glFinish();
    }
    double updateMs = 0; // the scene's changes, summed over the frames
    void Frame() {
        ++frame;
        CStopwatch watch;
        for (size_t i = 0; i < elements.size(); ++i) {
            const testsupport::BuildingElement &e = elements[i];
            // Each lift starts from the element's resting place, so elements sway by at most 0.05
            // and never drift. The index in the phase keeps neighbours from moving in step.
            const float lift = 0.05f * std::sin(float(frame) * 0.3f + float(i) * 0.7f);
            e.node->SetTransform(e.place * CMatrix4f::Translation({0, 0, lift}));
            // The element's own state set takes the colour, so others that share its material keep
            // theirs.
            if (i % 10 == 0) e.node->GetOrCreateNodeStateSet()->SetDiffuse(frameColour(int(i), frame, false));
        }
        // Stops before Draw, which lets the report show how much of the layer's frame went into
        // changing the scene.
        updateMs += watch.ElapsedMs();
        Draw();
    }
    // Builds the mesh from the resting places, not from the nodes' current transforms, because
    // Init has already lifted the elements once. Each element adds its first renderable, which has
    // to be a CPrimitiveRenderable for the unchecked cast to hold.
    WorldMesh Triangles() const {
        WorldMesh w;
        for (const testsupport::BuildingElement &e : elements) {
            const auto *r = static_cast<const CPrimitiveRenderable *>(e.node->GetRenderable(0));
            w.add(r->GetVertexArray(), r->GetNormalArray(), r->GetIndexArray(), e.place);
        }
        return w;
    }
    ~BuildingLayer() { renderer.ReleaseResources(); }
};

// Arguments: close view, culling, package on while playing, animated.
void BM_Building(benchmark::State &state)
{
    const bool close = state.range(0) != 0, culling = state.range(1) != 0, package = state.range(2) != 0;
    const bool animated = state.range(3) != 0;
    BuildingLayer layer;
    MinimalFrame minimal;
    if (!layer.Init(close, culling, package)) {
        state.SkipWithError("renderer");
        return;
    }
    const WorldMesh mesh = layer.Triangles();
    // Uses the layer's own camera, so the two views agree in the close case as well, where the
    // mesh bounds alone would not give it.
    if (!minimal.Init(mesh, *layer.vp->GetCamera())) {
        state.SkipWithError("minimal program");
        return;
    }
    // Init has already run one changed frame. Without this reset its cost would be spread over the
    // timed ones.
    layer.updateMs = 0;
    // A still run only draws, so updateMs stays 0 for it. The minimal program draws the resting
    // building in either case.
    alternate(state, [&] { animated ? layer.Frame() : layer.Draw(); }, [&] { minimal.Draw(); });
    state.counters["updateMs"] = layer.updateMs / double(state.iterations());
    const CRenderStats &st = layer.renderer.Stats();
    state.counters["elements"] = double(layer.elements.size());
    state.counters["vertices"] = double(mesh.pos.size());
    state.counters["triangles"] = double(mesh.idx.size() / 3);
    state.counters["drawn"] = st.items + st.batchedItems;
    state.counters["culled"] = st.culled;
    state.counters["batchTriangles"] = st.triangles;
    state.counters["ranges"] = st.ranges;
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["cpuMs"] = st.cpuMs;
    state.SetLabel(std::string(close ? "close view" : "whole building") + (culling ? ", culling" : ", no culling") +
                   (animated ? (package ? ", package on" : ", package off (as a play)") : ", still"));
}

// Where a pick benchmark's cursor goes: over an element nine times in ten,
// over nothing the tenth.
struct Cursor {
    struct Move {
        benchpick::Point at;
        bool aimed;
    };
    std::vector<Move> moves;
    Cursor(CViewer &viewer, const std::vector<CSceneNode *> &nodes, int count) {
        // A count of 200 asks for up to 180 points over elements and 20 over nothing; fewer come
        // back when the view does not offer them.
        const std::vector<benchpick::Point> over = benchpick::overElements(viewer, nodes, count * 9 / 10);
        // Makes real picks to find the empty pixels. They happen while the cursor is built, before
        // any timing starts.
        auto hits = [&](int x, int y) { return viewer.PickObject(x, y) != nullptr; };
        const std::vector<benchpick::Point> empty = benchpick::overNothing(viewer, count / 10, hits);
        for (size_t i = 0; i < over.size(); ++i) {
            moves.push_back({over[i], true});
            // After every ninth aimed point comes one over nothing: i = 8 takes empty[0], i = 17
            // takes empty[1]. When there are too few they are used again, and with none at all
            // every move is aimed.
            if (i % 9 == 8 && !empty.empty()) moves.push_back({empty[(i / 9) % empty.size()], false});
        }
    }
    bool empty() const { return moves.empty(); }
    // Starts over at the end of the list, so the number of iterations need not match it. The list
    // must not be empty, as the remainder would divide by zero; callers test empty() first.
    const Move &operator[](size_t i) const { return moves[i % moves.size()]; }
};

// Nodes in child order, so that for a boxScene the index is the box number. The pointers are valid
// only as long as the scene holds them.
std::vector<CSceneNode *> children(CScene *scene)
{
    std::vector<CSceneNode *> nodes;
    for (int i = 0; i < scene->GetRootNode()->NumChildren(); ++i) nodes.push_back(scene->GetRootNode()->GetChild(i));
    return nodes;
}

void BM_Pick100kElements(benchmark::State &state)
{
    CRefPtr<CScene> scene = boxScene(100000);
    CViewer viewer(scene.get());
    viewer.ActiveViewport()->SetSize(kW, kH);
    aimAt(viewer.ActiveViewport(), viewer.Scene()->GetSafeBoundingBox());
    viewer.PickObject(kW / 2, kH / 2); // builds the scene and mesh BVHs
    const Cursor cursor(viewer, children(scene.get()), 200);
    if (cursor.empty()) {
        state.SkipWithError("no element to aim at");
        return;
    }
    benchpick::Times times;
    size_t i = 0;
    for (auto _ : state) {
        const Cursor::Move &m = cursor[i++];
        // Timed apart from the library's clock because Times needs every single pick, to separate
        // hits from misses and to find the median and the worst.
        CStopwatch watch;
        const bool hit = viewer.PickObject(m.at.x, m.at.y) != nullptr;
        times.add(watch.ElapsedMs(), hit, m.aimed);
    }
    times.print("nearest hit under the cursor among 100,000, BVH built", 10.0);
    state.counters["hitRate"] = times.hitRate();
    state.SetLabel("nearest hit under the cursor, BVH built (goal 10 ms)");
}

// The first pick after `moved` of 100,000 elements were moved (an edit),
// and hover picks while 1,000 of them move every tick (playback): the time
// of the pick alone, the moves untimed. Goals 10 ms and 3 ms.
void BM_PickAfterMoving(benchmark::State &state)
{
    const int moved = int(state.range(0));
    const bool playback = state.range(1) != 0;
    CRefPtr<CScene> scene = boxScene(100000);
    CViewer viewer(scene.get());
    viewer.ActiveViewport()->SetSize(kW, kH);
    aimAt(viewer.ActiveViewport(), viewer.Scene()->GetSafeBoundingBox());
    viewer.PickObject(kW / 2, kH / 2);
    // In box order, which the loop needs to compute the resting place of nodes[j] from j. The
    // cursor's points are also chosen now, with the boxes at rest, so later moves can make an
    // aimed pick miss.
    const std::vector<CSceneNode *> nodes = children(scene.get());
    const Cursor cursor(viewer, nodes, 200);
    if (cursor.empty()) {
        state.SkipWithError("no element to aim at");
        return;
    }
    benchpick::Times times;
    int frame = 0;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        // Spread over the building, a little further each time.
        const size_t step = nodes.size() / size_t(moved);
        for (int k = 0; k < moved; ++k) {
            // With 1,000 moved the step is 100: frame 1 moves nodes 1, 101, 201 and so on, frame 2
            // moves 2, 102, 202. With one moved, frame 5 moves node 5. In 60 iterations no node
            // comes up twice, so boxes moved earlier stay where they were put.
            const size_t j = (size_t(k) * step + size_t(frame)) % nodes.size();
            CMatrix4f m = placement(int(j), 100);
            // Here the shift is the left factor and so is scaled with the box: 0.1 along x becomes
            // 0.08 in the world, and 0.2 upwards becomes a fifth of the box's height.
            m = CMatrix4f::Translation({0.1f * float(frame % 10), 0, 0.2f}) * m;
            nodes[j]->SetTransform(m);
        }
        const Cursor::Move &at = cursor[i++];
        state.ResumeTiming();
        CStopwatch watch;
        const bool hit = viewer.PickObject(at.at.x, at.at.y) != nullptr;
        times.add(watch.ElapsedMs(), hit, at.aimed);
    }
    const double goal = playback ? 3.0 : 10.0;
    const std::string what = std::string(playback ? "hover pick, 1,000 of 100,000 moving each tick"
                                                  : "first pick after the edit among 100,000") +
                             ", " + std::to_string(moved) + " moved";
    times.print(what.c_str(), goal);
    state.counters["hitRate"] = times.hitRate();
    state.SetLabel(playback ? "hover pick, 1,000 of 100,000 moving each tick (goal 3 ms)"
                            : "first pick after the edit among 100,000 (goal 10 ms)");
}

void BM_SetTransform10kNodes(benchmark::State &state)
{
    CRefPtr<CScene> scene = boxScene(10000);
    std::vector<CSceneNode *> nodes;
    for (int i = 0; i < scene->GetRootNode()->NumChildren(); ++i) nodes.push_back(scene->GetRootNode()->GetChild(i));
    float t = 0;
    for (auto _ : state) {
        // The offset grows in every iteration, so each call brings a matrix different from the
        // node's last one. All nodes get the same matrix and lose their grid places, which does
        // not matter as nothing is drawn or picked here.
        t += 0.01f;
        const CMatrix4f m = CMatrix4f::Translation({t, 0, 0});
        for (CSceneNode *n : nodes) n->SetTransform(m);
    }
    state.SetLabel("one transform per node per frame");
}

} // namespace

// Fixed iteration counts keep slow software-rendered frames from being repeated until the library
// is satisfied. The unit matters too: main divides 1000 by the reported time to get frames per
// second, which is right only in milliseconds.
BENCHMARK(BM_Frame10kBoxesLayer)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Frame10kBoxesMinimalGL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Frame10kBoxesInterleaved)->Unit(benchmark::kMillisecond)->Iterations(20);
// The second argument becomes part of the reported name. The summary in main looks for "MoveAll"
// in it to add the frame rate goal, so it is more than a label.
BENCHMARK_CAPTURE(BM_Animated, Move10, Change::Move10, "1,000 of 10,000 boxes move every frame")
    ->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Animated, MoveAll, Change::MoveAll, "all 10,000 boxes move every frame")
    ->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Animated, Colour1000, Change::Colour1000, "1,000 boxes change colour every frame")
    ->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Animated, Alpha1000, Change::Alpha1000, "1,000 translucent boxes change alpha every frame")
    ->Unit(benchmark::kMillisecond)->Iterations(20);
// The values follow the order of ArgNames. The first three sets are still frames with the package
// on; the other five are animated, three with it off and two with it on.
BENCHMARK(BM_Building)->ArgNames({"close", "culling", "package", "animated"})
    ->Args({0, 0, 1, 0})->Args({0, 1, 1, 0})->Args({1, 1, 1, 0})
    ->Args({0, 0, 0, 1})->Args({0, 1, 0, 1})->Args({1, 1, 0, 1})->Args({0, 1, 1, 1})->Args({1, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Pick100kElements)->Unit(benchmark::kMillisecond)->Iterations(200);
// The second value chooses goal and wording: 0 is the pick after an edit with 10 ms, 1 the pick
// during playback with 3 ms.
BENCHMARK(BM_PickAfterMoving)->ArgNames({"moved", "playback"})->Args({1, 0})->Args({1000, 0})->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_SetTransform10kNodes)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    PrepareRenderEngine();
    KeepHeapForSoftwareRendering(true); // as the program does
    QGuiApplication app(argc, argv);
    InitRenderEngine();
    // Declared after the application, which an offscreen surface needs, and so destroyed before
    // it.
    Gl gl;
    if (!gl.Init()) {
        std::fprintf(stderr, "no OpenGL 3.3 compatibility context\n");
        return 1;
    }
    g_gl = &gl;
    // Takes the library's own options, such as a filter, out of argc and argv.
    benchmark::Initialize(&argc, argv);
    // Ratio of our frame time to the minimal program's.
    struct Ratio : benchmark::ConsoleReporter {
        // These stay 0, and the lists empty, for benchmarks that did not run, for example because
        // of a filter. The summary after the run prints only what was filled in.
        double layer = 0, minimal = 0, alternating = 0, alternatingLayer = 0, alternatingCpu = 0;
        struct Animated {
            std::string name;
            double ratio, layerMs, cpuRatio, layerCpuMs, minimalCpuMs;
        };
        std::vector<Animated> animated;
        struct Building {
            std::string name, label;
            double layerMs, ratio, elements, vertices, triangles, drawn, culled;
        };
        std::vector<Building> buildings;
        void ReportRuns(const std::vector<Run> &runs) override {
            // Prints the usual table; the loop below only collects figures from the same runs.
            ConsoleReporter::ReportRuns(runs);
            for (const Run &r : runs) {
                if (r.benchmark_name().find("Layer") != std::string::npos) layer = r.GetAdjustedRealTime();
                if (r.benchmark_name().find("MinimalGL") != std::string::npos) minimal = r.GetAdjustedRealTime();
                // A run that was skipped with an error never reached alternate and has no
                // counters. Without the check for "ratio", at() would throw.
                if (r.benchmark_name().find("BM_Animated") != std::string::npos && r.counters.count("ratio"))
                    animated.push_back({r.benchmark_name(), r.counters.at("ratio"), r.counters.at("layerMs"),
                                        r.counters.at("cpuRatio"), r.counters.at("layerCpuMs"),
                                        r.counters.at("minimalCpuMs")});
                if (r.benchmark_name().find("BM_Building") != std::string::npos && r.counters.count("ratio"))
                    buildings.push_back({r.benchmark_name(), r.report_label, r.counters.at("layerMs"),
                                         r.counters.at("ratio"), r.counters.at("elements"), r.counters.at("vertices"),
                                         r.counters.at("triangles"), r.counters.at("drawn"), r.counters.at("culled")});
                if (r.benchmark_name().find("Interleaved") != std::string::npos && r.counters.count("ratio")) {
                    alternating = r.counters.at("ratio");
                    alternatingLayer = r.counters.at("layerMs");
                    alternatingCpu = r.counters.at("cpuRatio");
                }
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Needs both separate runs, as either one alone gives no ratio. Times are in milliseconds, so
    // a layer frame of 25 ms prints as 40 fps.
    if (reporter.layer > 0 && reporter.minimal > 0)
        std::printf("frame time ratio layer / minimal GL: %.2f (goal <= 1.5: %s; layer %.1f ms = %.1f fps)\n",
                    reporter.layer / reporter.minimal, benchtiming::verdict(reporter.layer / reporter.minimal <= 1.5),
                    reporter.layer, 1000.0 / reporter.layer);
    if (reporter.alternating > 0)
        std::printf("alternating frames: ratio %.2f (goal <= 1.5: %s; layer %.1f ms = %.1f fps); CPU of all threads: "
                    "ratio %.2f\n",
                    reporter.alternating, benchtiming::verdict(reporter.alternating <= 1.5), reporter.alternatingLayer,
                    1000.0 / reporter.alternatingLayer, reporter.alternatingCpu);
    for (const auto &a : reporter.animated) {
        // Only the run in which all boxes move has a frame rate goal as well, 25 fps or at most 40
        // ms a frame; the others print two empty strings in its place.
        const bool all = a.name.find("MoveAll") != std::string::npos;
        std::printf("%s: ratio layer / minimal instanced GL %.2f (goal <= 1.5: %s; layer %.1f ms = %.1f fps%s%s); "
                    "CPU of all threads: ratio %.2f (layer %.1f ms, minimal %.1f ms)\n",
                    a.name.c_str(), a.ratio, benchtiming::verdict(a.ratio <= 1.5), a.layerMs, 1000.0 / a.layerMs,
                    all ? ", goal >= 25 fps: " : "", all ? benchtiming::verdict(1000.0 / a.layerMs >= 25) : "",
                    a.cpuRatio, a.layerCpuMs, a.minimalCpuMs);
    }
    for (const auto &b : reporter.buildings)
        std::printf("building of %.0f elements (%.0f vertices, %.0f triangles) at %dx%d, %s: %.1f ms "
                    "= %.1f fps (goal >= 25: %s), ratio to the minimal GL program drawing everything %.2f "
                    "(goal <= 0.4: %s); drawn %.0f, culled %.0f\n",
                    b.elements, b.vertices, b.triangles, kW, kH, b.label.c_str(), b.layerMs, 1000.0 / b.layerMs,
                    benchtiming::verdict(1000.0 / b.layerMs >= 25), b.ratio, benchtiming::verdict(b.ratio <= 0.4),
                    b.drawn, b.culled);
    // Software rendering spreads over threads, so the figures above can be compared only between
    // runs with the same cores and thread setting. The text from qgetenv is a temporary that lives
    // until this printf has returned, which is why its pointer may be passed directly.
    std::printf("cores: %d, llvmpipe threads: %s\n", QThread::idealThreadCount(),
                qEnvironmentVariableIsSet("LP_NUM_THREADS") ? qgetenv("LP_NUM_THREADS").constData() : "default");
    // The framebuffer is released while the context is still current. The benchmark fixtures have
    // all been destroyed by now, so nothing draws into it any more.
    gl.fbo.reset();
    return 0;
}
