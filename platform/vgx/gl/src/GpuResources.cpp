/*
 * Creates, caches and frees the GL objects the renderer draws with: programs, buffers and
 * textures. init builds the fixed programs and shared buffers, and release undoes it. In between,
 * meshOf and textureOf turn scene objects into GL objects on demand, uploading again when the
 * source's version changes, and bindMesh wires a mesh to the vertex attributes. Lookups stamp
 * their entry with the current frame, and collectGarbage drops entries whose stamp has grown old.
 * The renderer's GL context must be current throughout.
 */
#include "RendererImpl.h"

#include "Shaders.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CTextureState.h>

#include <QOpenGLFramebufferObject>

#include <algorithm>

namespace vgx {

// Stops at the first program that fails, before the shared buffers are generated.
bool CGLRenderer::Impl::init()
{
    if (!compile(scene, glsl::kSceneVertex, glsl::kSceneFragment)) return false;
    if (!compile(gradient, glsl::kScreenVertex, glsl::kGradientFragment)) return false;
    if (!compile(sky, glsl::kScreenVertex, glsl::kSkyFragment)) return false;
    if (!compile(sprite, glsl::kSpriteVertex, glsl::kSpriteFragment)) return false;
    if (!compile(picture, glsl::kPictureVertex, glsl::kPictureFragment)) return false;
    {
        // pictureWhite is the picture program with its tint line cut out. The replace needs that
        // exact text: if the line is respelled in the shader source, the tint silently stays on.
        const QByteArray vs = QByteArray(glsl::kPictureVertex).replace("#define VGX_TINT 1\n", "");
        const QByteArray fs = QByteArray(glsl::kPictureFragment).replace("#define VGX_TINT 1\n", "");
        if (!compile(pictureWhite, vs.constData(), fs.constData())) return false;
        const QByteArray quads = QByteArray(glsl::kPictureVertex).replace("#define VGX_TINT 1\n", "#define VGX_TINT 1\n#define VGX_QUADS 1\n");
        if (!compile(pictureQuads, quads.constData(), glsl::kPictureFragment)) return false;
    }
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

// Names go back to zero after deletion, and GL ignores zero names, so a second call finds nothing
// left to delete.
void CGLRenderer::Impl::release()
{
    if (!gl) return;
    releaseImmediate();
    for (auto &kv : meshes) {
        gl->glDeleteBuffers(4, kv.second.vbo);
        gl->glDeleteBuffers(1, &kv.second.ibo);
    }
    meshes.clear();
    for (auto &b : batches) releaseBatch(b);
    batches.clear();
    members.clear();
    visits.clear();
    copyPaths.clear();
    for (auto &kv : textures) gl->glDeleteTextures(1, &kv.second.id);
    textures.clear();
    for (auto &kv : pictures) gl->glDeleteTextures(1, &kv.second.tex.id);
    pictures.clear();
    pictureCuts.clear();
    GLuint b[6] = {quadVbo, quadCol, spriteVbo, spriteUv, lineVbo, lineCol};
    gl->glDeleteBuffers(6, b);
    gl->glDeleteBuffers(2, streamInst);
    streamInst[0] = streamInst[1] = 0;
    gl->glDeleteBuffers(1, &pictureVertexBuffer);
    gl->glDeleteBuffers(1, &pictureQuadIndices);
    pictureVertexBuffer = pictureQuadIndices = 0;
    pictureQuadCapacity = 0;
    quadVbo = quadCol = spriteVbo = spriteUv = lineVbo = lineCol = 0;
    msFbo.reset();
    fbo.reset();
    scene.reset();
    variants.clear();
    gradient.reset();
    sky.reset();
    sprite.reset();
    picture.reset();
    pictureWhite.reset();
    pictureQuads.reset();
}

// Normals, texture coordinates and colours are optional: an array counts only with one entry per
// position, so 8 positions with 6 normals upload no normals. The flags set here tell bindMesh
// which buffers to use, as a skipped buffer may still hold an older upload.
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
    // A single normal shorter than about 0.0001 (squared length under 1e-8) marks the whole mesh
    // flat, as does having no normals.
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
    // A filtered copy is built only when a bad index turns up. With 4 vertices, index 3 stays and
    // index 4 goes.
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

// A reference is replaced by its source first, so references to one source share one set of
// buffers. Returns null for anything but a primitive. The result points into meshes, so don't hold
// it across collectGarbage or release.
GpuMesh *CGLRenderer::Impl::meshOf(CRenderable *r)
{
    if (auto *ref = dynamic_cast<CRefRenderable *>(r)) r = ref->GetSource();
    auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
    if (!pr) return nullptr;
    GpuMesh &m = meshes[pr];
    m.lastFrame = frame;
    const uint64_t v = pr->DataVersion();
    // The second test forces the first upload of a new entry, even if its version happens to
    // match.
    if (m.version != v || !m.vbo[0]) {
        const CPrimitiveRenderable &c = *pr;
        upload(m, c.GetVertexArray(), c.GetNormalArray(), c.GetTextureArray(0), c.GetColorArray(), c.GetIndexArray());
        m.version = v;
    }
    return &m;
}

// Returns 0 for a missing or invalid texture, which applyState treats as untextured. A cache hit
// returns without binding, so callers must bind the name themselves.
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
    // Pixels are read as four bytes each in RGBA order, so the image must be stored that way. Rows
    // are then multiples of 4 bytes (3 pixels give 12), which fits the unpack alignment.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.version = t->Version();
    return g.id;
}

// glVertexAttribPointer records the array buffer bound at that moment, so each bind must come
// before its pointer call. Missing arrays are switched off explicitly, because one left enabled by
// an earlier mesh would still be read; a constant takes its place.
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
        // Normalized: byte 255 reaches the shader as 1.0.
        gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    } else {
        gl->glDisableVertexAttribArray(3);
        gl->glVertexAttrib4f(3, 1, 1, 1, 1);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
}

// Does its work on frames divisible by 60. An entry last used at frame f goes at the first such
// frame past f + kKeepFrames. GL names are deleted before their entry is erased, since the entry
// is where they are kept.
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
    for (auto it = copyPaths.begin(); it != copyPaths.end();) {
        if (it->second.lastFrame + kKeepFrames < frame)
            it = copyPaths.erase(it);
        else
            ++it;
    }
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.tex.lastFrame + kKeepFrames < frame) {
            gl->glDeleteTextures(1, &it->second.tex.id);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictureCuts.begin(); it != pictureCuts.end();) {
        if (it->second.lastFrame + kKeepFrames < frame) {
            it = pictureCuts.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vgx
