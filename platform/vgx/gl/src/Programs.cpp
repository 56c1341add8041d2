/*
 * Builds shader programs and turns a resolved RState into GL state for one draw. applyState first
 * gets the texture, because its presence helps choose the program, then asks variant for the scene
 * program matching the state's features. It binds that program, fills the uniforms and sets the
 * fixed-function switches. Variants are compiled on first use and kept in variants, keyed by
 * feature bits, with their uniform locations stored beside them.
 */
#include "RendererImpl.h"

#include "Shaders.h"

#include <vgx/CTextureState.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>

namespace vgx {

// Replaces whatever p held before building. On failure p still holds the unlinked program, so
// callers that test the pointer later must reset it.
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

// The value goes to the program currently bound, so p must be bound before the call. A name the
// linked program doesn't use gives location -1 and is skipped.
void setMatrix(QOpenGLShaderProgram *p, const char *name, const CMatrix4f &m)
{
    // Row-vector matrices stored row by row read as GL's column-major
    // column-vector matrices unchanged.
    const int loc = p->uniformLocation(name);
    if (loc >= 0) QOpenGLContext::currentContext()->functions()->glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}

namespace {

// Uniforms of the scene program, in the order of Variant::loc.
const char *const kUniforms[] = {"uWorld",     "uModelView",   "uNormalView",   "uModelViewProj", "uDiffuse",
                                 "uSpecular",  "uEmissive",    "uShininess",    "uLitBase",       "uLightDiffuse",
                                 "uAlphaFunc", "uAlphaRef",    "uTexMat",       "uTex",           "uClipCount",
                                 "uClip",      "uCapNormal"};
// Catches a missing or extra name, but not two in the wrong order.
static_assert(sizeof(kUniforms) / sizeof(kUniforms[0]) == CGLRenderer::Impl::Variant::kUniformCount);

} // namespace

// Packs the features into bits, where bit i switches on names[i]. Textured, lit and shininess
// above 0 gives 2 + 4 + 128 = 134, so VGX_TEX, VGX_LIT and VGX_SPEC are defined. Returns null if
// the build failed; the slot remembers that, so it isn't retried on each draw.
const CGLRenderer::Impl::Variant *CGLRenderer::Impl::variant(const RState &st, bool textured, bool flatNormals,
                                                              bool instanced)
{
    uint32_t bits = 0;
    if (st.clipCount > 0) bits |= 1;
    if (textured) bits |= 2;
    if (st.lighting) bits |= 4;
    if (st.vertexColor) bits |= 8;
    if (st.alphaFunc != CMP_ALWAYS) bits |= 16;
    if (st.clipFill) bits |= 32;
    // Bit 64 is free: the lamp lights the seen side of every face.
    if (st.shininess > 0) bits |= 128;
    // Flat normals count only with lighting, so unlit draws share one variant whatever their
    // normals.
    if (st.lighting && flatNormals) bits |= 256;
    if (instanced) bits |= 512;
    Variant &slot = variants[bits];
    if (!slot.program && !slot.failed) {
        static const char *names[] = {"VGX_CLIP", "VGX_TEX",      "VGX_LIT",  "VGX_VCOL", "VGX_ALPHA",
                                      "VGX_CAP",  "VGX_TWOSIDED", "VGX_SPEC", "VGX_FLAT", "VGX_INST"};
        // GLSL wants #version before anything else, so the defines are inserted after the word
        // that ends that line, and the word is put back with them.
        QByteArray defines = "compatibility\n";
        for (int i = 0; i < 10; ++i)
            if (bits & (1u << i)) defines += QByteArray("#define ") + names[i] + " 1\n";
        const QByteArray vs = QByteArray(glsl::kSceneVertex).replace("compatibility\n", defines);
        const QByteArray fs = QByteArray(glsl::kSceneFragment).replace("compatibility\n", defines);
        if (compile(slot.program, vs.constData(), fs.constData())) {
            // Looked up once: by name every draw costs more than the draw.
            for (int i = 0; i < Variant::kUniformCount; ++i) slot.loc[i] = slot.program->uniformLocation(kUniforms[i]);
        } else {
            slot.program.reset();
            slot.failed = true;
        }
    }
    return slot.program ? &slot : nullptr;
}

void CGLRenderer::Impl::applyState(const RState &st, const CMatrix4f &world, bool flatNormals, bool instanced)
{
    // The cast from a void pointer is unchecked: st.texture must point to a CTextureState, as
    // RState::Apply stores it.
    const auto *ts = static_cast<const CTextureState *>(st.texture);
    GLuint tex = ts ? textureOf(ts->GetTexture()) : 0;
    const Variant *v = variant(st, tex != 0, flatNormals, instanced);
    if (!v) return;
    using U = Variant;
    const GLint *loc = v->loc;
    v->program->bind();
    const CMatrix4f modelView = world * view;
    // Row-vector matrices stored row by row read as GL's column-major
    // column-vector matrices unchanged.
    auto matrix = [&](int u, const CMatrix4f &m) {
        if (loc[u] >= 0) gl->glUniformMatrix4fv(loc[u], 1, GL_FALSE, m.m);
    };
    if (st.clipCount > 0) matrix(U::World, world);
    matrix(U::ModelView, modelView);
    if (st.lighting && loc[U::NormalView] >= 0) {
        // Normals to view space: inverse transpose of the model-view's 3x3.
        const CMatrix4f n = modelView.Inverse().Transposed();
        const float m3[9] = {n(0, 0), n(0, 1), n(0, 2), n(1, 0), n(1, 1), n(1, 2), n(2, 0), n(2, 1), n(2, 2)};
        gl->glUniformMatrix3fv(loc[U::NormalView], 1, GL_FALSE, m3);
    }
    matrix(U::ModelViewProj, modelView * proj);
    // Locations may be -1 when a variant lacks the uniform; GL ignores such calls, so they go
    // unchecked.
    gl->glUniform4fv(loc[U::Diffuse], 1, st.diffuse);
    const float specular[4] = {st.specular[0] * lightSpecular[0], st.specular[1] * lightSpecular[1],
                               st.specular[2] * lightSpecular[2], st.specular[3]};
    gl->glUniform4fv(loc[U::Specular], 1, specular);
    gl->glUniform4fv(loc[U::Emissive], 1, st.emissive);
    gl->glUniform1f(loc[U::Shininess], st.shininess);
    // The light's constant part is summed once here: emissive 0.1, ambient 0.5 and light ambient
    // 0.2 give 0.1 + 0.5 * 0.2 = 0.2.
    gl->glUniform3f(loc[U::LitBase], st.emissive[0] + st.ambient[0] * lightAmbient[0],
                    st.emissive[1] + st.ambient[1] * lightAmbient[1], st.emissive[2] + st.ambient[2] * lightAmbient[2]);
    gl->glUniform4f(loc[U::LightDiffuse], lightDiffuse[0], lightDiffuse[1], lightDiffuse[2], 1.0f);
    gl->glUniform1i(loc[U::AlphaFunc], st.alphaFunc);
    gl->glUniform1f(loc[U::AlphaRef], st.alphaRef);

    // Texture and its coordinate matrix.
    if (tex) matrix(U::TexMat, ts->IsUseTransform() ? ts->GetTransform() : CMatrix4f());
    gl->glActiveTexture(GL_TEXTURE0);
    // Needed even after textureOf, which doesn't bind on a cache hit. Zero unbinds the previous
    // draw's texture.
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glUniform1i(loc[U::Tex], 0);

    // Clip planes (world space) and filled cut faces.
    gl->glUniform1i(loc[U::ClipCount], st.clipCount);
    // Visits the unused slots too, to switch off planes left on by an earlier draw.
    for (int i = 0; i < CStateSet::kMaxClipPlanes; ++i) {
        if (i < st.clipCount)
            gl->glEnable(GL_CLIP_DISTANCE0 + GLenum(i));
        else
            gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    }
    if (st.clipCount > 0) gl->glUniform4fv(loc[U::Clip], st.clipCount, &st.clip[0][0]);
    const bool cap = st.clipFill;
    if (cap) {
        // The cap faces along the first plane's normal, in view space.
        const CVec3f n = view.TransformVector({-st.clip[0][0], -st.clip[0][1], -st.clip[0][2]});
        gl->glUniform3f(loc[U::CapNormal], n.x, n.y, n.z);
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
        // GL's eight comparison constants are consecutive from GL_NEVER, so 3 becomes GL_LEQUAL.
        // The clamp keeps the sum a valid constant: 9 becomes GL_ALWAYS.
        gl->glDepthFunc(GLenum(GL_NEVER + std::clamp(st.depthFunc, 0, 7)));
    } else {
        gl->glDisable(GL_DEPTH_TEST);
    }
    // The mask also governs depth clears, so code clearing depth after a draw without depth writes
    // must turn it back on.
    gl->glDepthMask(st.depthWrite ? GL_TRUE : GL_FALSE);
    if (cap || st.faceMode == FACE_BOTH) {
        gl->glDisable(GL_CULL_FACE);
    } else {
        gl->glEnable(GL_CULL_FACE);
        // GL is told which side to drop, while faceMode says which to keep, hence the swap.
        gl->glCullFace(st.faceMode == FACE_BACK ? GL_FRONT : GL_BACK);
    }
    // GL rejects widths and sizes of zero or less, so 1 is the floor.
    gl->glLineWidth(std::max(1.0f, st.lineWidth));
    gl->glPointSize(std::max(1.0f, st.pointSize));
    // A pattern of 0xFFFF has all 16 bits set, which is a solid line and needs no stipple.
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

} // namespace vgx
