#pragma once
// Internal to the renderer: the one interface between its parts.
#include "vgx/CGLRenderer.h"

#include "RenderState.h"

#include <vgx/CRenderDevice.h>
#include <vgx/CColor.h>
#include <vgx/CRenderable.h>
#include <vgx/CVec2.h>

#include <QImage>
#include <QLoggingCategory>
#include <QOpenGLFunctions_3_3_Compatibility>
#include <QOpenGLShaderProgram>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcVgxGl)

namespace vgx {

class CRefGroupNode;
class CTexture;
class ImmediateDraw;
class CWorldPos2DNodeBase;

constexpr uint64_t kKeepFrames = 300;       // unused GL objects live this long
constexpr size_t kMaxBatchVertices = 1u << 20;

GLenum glPrimitive(int primitiveType);
bool isLinePrim(int primitiveType);
class CPrimitiveRenderable;
// The plain mesh a renderable draws, as batches take it: its own, or a
// reference's source that is one (an element's copy of a shared model);
// null for any other renderable.
const CPrimitiveRenderable *batchData(const CRenderable *r);
// Builds a program; false (and a warning) when it does not compile or link.
bool compile(std::unique_ptr<QOpenGLShaderProgram> &p, const char *vs, const char *fs);
void setMatrix(QOpenGLShaderProgram *p, const char *name, const CMatrix4f &m);
// Pixel projection of a w x h viewport, y up or down.
CMatrix4f pixelOrtho(float w, float h, bool yDown);
// Sets the heap for software rasterisers when the program chose so.
void applyHeapChoice(QOpenGLFunctions_3_3_Compatibility *gl);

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
    uint64_t copyPath = 0; // the placed copies it is reached through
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
    uint64_t copyPath;
    CMatrix4f world;
    uint64_t dataVersion;
    uint64_t hash;
    uint64_t stateKey; // state sets and their versions when batched
    GLsizei first, count;       // indices in the batch
    GLint firstVertex;
    GLsizei vertexCount;
    uint64_t seenFrame = 0;
    bool tinted = false; // drawn in its own diffuse colour
    float tint[4] = {1, 1, 1, 1};
    CBox3f localBox;          // of its data
    CBox3f box;               // in the world, where it is now
    uint64_t drawnFrame = 0;  // seen and not culled in this frame
    float basis[9] = {};      // 3x3 part of the world its normals were written for
    uint64_t detachedFrame = 0; // drawn on its own in this frame: its state no longer fits
    bool gone = false;          // left the batch for good (its range stays, never drawn)
    void keepBasis() {
        for (int r = 0; r < 3; ++r) std::copy(world.m + 4 * r, world.m + 4 * r + 3, basis + 3 * r);
    }
    bool sameBasis() const {
        return std::equal(basis, basis + 3, world.m) && std::equal(basis + 3, basis + 6, world.m + 4) &&
               std::equal(basis + 6, basis + 9, world.m + 8);
    }
};

struct Batch {
    RState st;
    uint64_t hash = 0;
    int priority = 0;
    int prim = PRIM_TRIANGLES;
    GpuMesh mesh;
    CBox3f box;
    std::vector<BatchMember> members;
    std::vector<int> moved;      // members with a new world this frame
    std::vector<int> recoloured; // members with a new diffuse colour
    // Members' own colours ride in the vertex colours of a batch that has
    // none of its own (and in the instance colours); then drawn with a
    // white diffuse times that colour.
    bool tinted = false;
    // Members with the same data also have that mesh in its own space with
    // a matrix and a colour per member (instance = member index). While
    // many members move the batch draws that instanced, the merged
    // vertices of the moved ones left stale until it draws merged again.
    bool shared = false;
    bool useInstances = false;
    GpuMesh shape;
    GLuint inst[2] = {0, 0}; // instance matrices, instance colours
    std::vector<int> stale;
    std::vector<uint8_t> staleMark; // by member
    // Moved and recoloured members out of sight: their vertices and
    // colours are written when they come into sight.
    std::vector<int> waiting, paintWaiting;
};

// A renderable of a node on one path through placed copies (0: none):
// a shared group's content is drawn once per path.
struct MemberKey {
    const void *node;
    const void *r;
    uint64_t copyPath;
    bool operator==(const MemberKey &o) const { return node == o.node && r == o.r && copyPath == o.copyPath; }
};

struct MemberKeyHash {
    size_t operator()(const MemberKey &k) const {
        return (std::hash<const void *>()(k.node) * 31 + std::hash<const void *>()(k.r)) * 31 + size_t(k.copyPath);
    }
};

struct CopyStepHash {
    size_t operator()(const std::pair<uint64_t, const void *> &p) const {
        return std::hash<const void *>()(p.second) * 31 + size_t(p.first);
    }
};

// Frame state and GL resources of one renderer. The jobs of a frame each
// live in their own file and meet here:
//   Collect.cpp      scene traversal, culling and the draw list
//   GpuResources.cpp meshes, textures and buffers on the GPU, their lifetime
//   Programs.cpp     shader variants and the GL state of a resolved state set
//   Batching.cpp     merged static geometry
//   Background.cpp   clear, gradient and sky
//   ScreenLayer.cpp  screen-aligned nodes, overlays, sprites, axes, pivot
//   CGLRenderer.cpp  the frame: order of the passes, offscreen frames
struct CGLRenderer::Impl : CRenderDevice {
    QOpenGLFunctions_3_3_Compatibility *gl = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> scene, gradient, sky, sprite, picture, pictureWhite, pictureQuads;
    // Scene program variants by feature bits (scene is the plain one),
    // with their uniform locations.
    struct Variant {
        enum Uniform {
            World, ModelView, NormalView, ModelViewProj, Diffuse, Specular, Emissive, Shininess, LitBase,
            LightDiffuse, AlphaFunc, AlphaRef, TexMat, Tex, ClipCount, Clip, CapNormal, kUniformCount
        };
        std::unique_ptr<QOpenGLShaderProgram> program;
        GLint loc[kUniformCount] = {};
        bool failed = false; // does not build here: not tried again
    };
    std::unordered_map<uint32_t, Variant> variants;
    const Variant *variant(const RState &st, bool textured, bool flatNormals, bool instanced);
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
    std::unordered_map<MemberKey, std::pair<int, int>, MemberKeyHash> members;
    // The renderables in the order the last frames reached them, with
    // their batch and member (-1: none): the tree is walked in the same
    // order frame after frame, so most look-ups are one comparison.
    struct Visit {
        MemberKey key;
        std::pair<int, int> slot;
    };
    std::vector<Visit> visits;
    size_t visitAt = 0;
    std::pair<int, int> memberOf(const MemberKey &key);
    // Paths through placed copies by the path outside and the copy entered;
    // their ids are never given out again.
    struct CopyPath {
        uint64_t id = 0;
        uint64_t lastFrame = 0;
    };
    std::unordered_map<std::pair<uint64_t, const void *>, CopyPath, CopyStepHash> copyPaths;
    uint64_t nextCopyPath = 1;
    uint64_t copyPathOf(uint64_t outside, const CRefGroupNode *copy);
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
    float lightSpecular[4] = {1, 1, 1, 1};
    const DrawItem *curItem = nullptr;
    CRenderStats *stats = nullptr;
    std::vector<DrawItem> items;
    // Screen-aligned nodes with their anchor in the world on their path.
    std::vector<std::pair<CWorldPos2DNodeBase *, CVec3f>> screenNodes;
    std::vector<std::pair<CWorldPos2DNodeBase *, RState>> screenStates;
    std::vector<DrawItem> screenItems; // the screen nodes' draws of a frame, reused
    bool batching = true;
    // Renderables that may be batched, those of them no batch holds, and
    // the batch members drawn on their own, this frame.
    int eligibleUnbatched = 0, eligible = 0, detachedNow = 0;
    // Culling of nodes out of the view or under minPixels across.
    bool culling = true;
    float minPixels = 1;
    float pixelScale = 0; // pixels across of a unit radius at clip w 1

    // CRenderDevice
    void DrawRenderable(CRenderable *r) override;
    QOpenGLFunctions_3_3_Compatibility *GL() override { return gl; }
    const CMatrix4f &WorldMatrix() const override { return curWorld; }
    const CMatrix4f &ViewMatrix() const override { return view; }
    const CMatrix4f &ProjectionMatrix() const override { return proj; }
    CCamera *Camera() const override { return camera; }
    CViewport *Viewport() const override { return curViewport; }
    CImmediateDraw *Immediate() override;
    std::shared_ptr<ImmediateDraw> immediate;
    void releaseImmediate();

    bool init();
    void release();
    void frameBegin(CScene *s, CViewport *vp);
    // Fills items and screenNodes from the scene.
    void collect(CScene *s);
    void background();
    void addItem(CVisualNode *v, CRenderable *r, uint64_t copyPath, const CMatrix4f &world,
                 const std::vector<const CStateSet *> &path, int priority);
    bool inFrustum(const CBox3f &b) const;
    // Projected under minPixels across (by the box's bounding sphere).
    bool tooSmall(const CBox3f &b) const;
    // Marks the batch members drawn this frame.
    void cullMembers();
    GpuMesh *meshOf(CRenderable *r);
    GLuint textureOf(const CTexture *t);
    void upload(GpuMesh &m, const std::vector<CVec3f> &pos, const std::vector<CVec3f> &nrm,
                const std::vector<CVec2f> &uv, const std::vector<CColor> &col, const std::vector<uint32_t> &idx);
    void bindMesh(const GpuMesh &m);
    // Instanced: the world matrices come from the instance attributes
    // (world then only places them all).
    void applyState(const RState &st, const CMatrix4f &world, bool flatNormals = true, bool instanced = false);
    void drawItem(const DrawItem &it);
    void drawBatch(Batch &b);
    void drawInstanced(Batch &b);
    void rebuildBatches();
    void releaseBatch(Batch &b);
    // Writes scratchWorld and scratchCol into streamInst.
    void uploadRun();
    // Instance attributes from instance first on (no colours: white).
    void bindInstances(GLuint matrices, GLuint colours, int first);
    void unbindInstances();
    // Draws the items in their order, neighbours that differ only in
    // place and diffuse colour together (pixels: the screen layer's).
    void drawInOrder(const std::vector<const DrawItem *> &list, bool pixels = false);
    GLuint streamInst[2] = {0, 0}; // their matrices and colours
    // A member whose world alone changed stays in its batch, rewritten there.
    void moveMember(int batch, int member, const CMatrix4f &world);
    // A member whose resolved state differs from its batch's in the diffuse
    // colour alone stays in the batch with that colour.
    bool recolourable(int batch, const RState &st) const;
    void recolourMember(int batch, int member, const float diffuse[4]);
    // Writes moved and recoloured members into their batches' buffers.
    void uploadChangedMembers();
    void waitOutOfSight(Batch &b, std::vector<int> &changed, std::vector<int> &waiting) const;
    // Reused from frame to frame for the changed members' data.
    std::vector<CVec3f> scratchPos, scratchNrm;
    std::vector<CColor> scratchCol;
    std::vector<CMatrix4f> scratchWorld;
    void drawScreenNodes();
    void drawOverlays();
    void drawAxes();
    void drawAnchor(const CRenderExtras &x);
    // The texture of an owner's picture, made anew when its key changes;
    // its colours premultiplied (blend GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
    GLuint pictureTexture(const void *owner, const QString &key, const std::function<QImage()> &make, QSize *size);
    // Draws n instances of an unlit, alpha-blended, textured mesh by the
    // picture program when its state allows (the run's matrices and colours
    // in scratchWorld and scratchCol); false when not.
    bool drawPictureInstances(const DrawItem &first, const GpuMesh &m, GLsizei n);
    // How a rectangle mesh lies over its texture: its lowest corner, and
    // whether the texture runs against x or y; ccw: its triangles' turn.
    struct PixelRect {
        CVec2f corner;
        bool flipU = false, flipV = false, ccw = true;
    };
    // The run in scratchWorld shows its texture one texel a pixel.
    bool texelPerPixel(const DrawItem &first, const CTextureState &ts, PixelRect &rect) const;
    // Such a picture's visible and opaque texels as bits, rows up from its
    // corner, `words` a row; its texture coordinates from those pixels
    // (offset, scale); ccw as the mesh turns. By texture.
    struct PictureCut {
        QString key;
        uint64_t lastFrame = 0;
        CVec2f corner;
        int width = 0, rows = 0, words = 0;
        std::vector<uint64_t> seen, solid;
        float uvMap[4] = {0, 0, 1, 1};
        bool ccw = true;
    };
    std::unordered_map<const void *, PictureCut> pictureCuts;
    const PictureCut &pictureCut(const CTexture *t, const PixelRect &rect);
    // A picture of a run shown one texel a pixel: its corner on its pixel,
    // two boxes of the picture around the texels it shows, its tint.
    struct PictureInstance {
        float corner[2];
        float boxes[8];
        CColor tint;
    };
    // The run in scratchWorld and scratchCol as such instances (into
    // pictureRun), each showing the texels not clear, on the viewport and
    // under no opaque texel of a later one; without those that show none.
    void pictureBoxes(const PictureCut &cut);
    std::vector<PictureInstance> pictureRun;
    std::vector<uint64_t> coverMask; // reused from run to run
    std::vector<char> keepScratch;
    std::vector<int> rowLeft, rowRight;
    // The run's boxes as quads in pixels, indices for as many quads.
    struct PictureVertex {
        float pos[2], uv[2];
        CColor tint;
    };
    std::vector<PictureVertex> pictureVertices;
    GLuint pictureVertexBuffer = 0, pictureQuadIndices = 0;
    size_t pictureQuadCapacity = 0;
    void drawSprite(GLuint tex, const QRectF &rectTopLeft, float alpha = 1.0f);
    void collectGarbage();
};

} // namespace vgx
