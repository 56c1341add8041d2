/*
 * Draws caller-supplied points in one colour, with its own small program, vertex array and buffer,
 * then puts back the GL state it changed. The renderer creates the drawer on the first call to
 * Immediate, but its GL objects wait for the first Draw, when ready builds them. releaseImmediate
 * frees both, and must run while the GL functions are still available.
 */
#include "RendererImpl.h"

#include <vgx/CImmediateDraw.h>

namespace vgx {

namespace {

// Position only, one colour: needs nothing of the fixed-function pipeline.
const char *kImmediateVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModelViewProj;
uniform float uPointSize;
void main() {
    gl_Position = uModelViewProj * vec4(aPos, 1.0);
    gl_PointSize = uPointSize;
})";

const char *kImmediateFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";

} // namespace

// Keeps a reference to the renderer for its GL functions, matrices and statistics, so it must not
// outlive it.
class ImmediateDraw : public CImmediateDraw {
public:
    explicit ImmediateDraw(CGLRenderer::Impl &r) : m_r(r) {}
    ~ImmediateDraw() override { release(); }

    // Clearing m_failed lets a later Draw try the build again. The destructor calls this too, and
    // after an explicit release it finds only zero names.
    void release()
    {
        if (m_r.gl && m_vbo) m_r.gl->glDeleteBuffers(1, &m_vbo);
        if (m_r.gl && m_vao) m_r.gl->glDeleteVertexArrays(1, &m_vao);
        m_vbo = m_vao = 0;
        m_program.reset();
        m_failed = false;
    }

    // Does nothing for null points, a count of zero or less, or a program that failed to build.
    // The points are copied into the buffer, so the caller's array is free once Draw returns.
    void Draw(int primitiveType, const CVec3f *points, int count, const CImmediateStyle &style) override
    {
        QOpenGLFunctions_3_3_Compatibility *gl = m_r.gl;
        if (!gl || !points || count <= 0 || !ready()) return;
        GLint oldVao = 0, oldBuffer = 0, oldProgram = 0;
        gl->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
        GLdouble oldRange[2] = {0, 1};
        gl->glGetDoublev(GL_DEPTH_RANGE, oldRange);
        const GLboolean oldBlend = gl->glIsEnabled(GL_BLEND), oldDepth = gl->glIsEnabled(GL_DEPTH_TEST),
                        oldCull = gl->glIsEnabled(GL_CULL_FACE), oldPointSize = gl->glIsEnabled(GL_PROGRAM_POINT_SIZE);
        GLint oldSrc = GL_ONE, oldDst = GL_ZERO;
        gl->glGetIntegerv(GL_BLEND_SRC_ALPHA, &oldSrc);
        gl->glGetIntegerv(GL_BLEND_DST_ALPHA, &oldDst);
        GLfloat oldWidth = 1;
        gl->glGetFloatv(GL_LINE_WIDTH, &oldWidth);

        m_program->bind();
        // Row-vector order: a point goes through the style's matrix, then view, then projection.
        // The program must already be bound, because setMatrix writes to the current one.
        setMatrix(m_program.get(), "uModelViewProj", style.matrix * m_r.view * m_r.proj);
        m_program->setUniformValue("uColor", style.color[0], style.color[1], style.color[2], style.color[3]);
        m_program->setUniformValue("uPointSize", style.pointSize);
        // Without this switch GL ignores the gl_PointSize written by the vertex shader.
        gl->glEnable(GL_PROGRAM_POINT_SIZE);
        gl->glDisable(GL_CULL_FACE);
        gl->glDepthRange(style.depthNear, style.depthFar);
        if (style.depthTest) gl->glEnable(GL_DEPTH_TEST); else gl->glDisable(GL_DEPTH_TEST);
        if (style.blend) {
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl->glDisable(GL_BLEND);
        }
        gl->glLineWidth(style.lineWidth);
        // Binding its own vertex array first keeps the attribute setup below out of the caller's.
        gl->glBindVertexArray(m_vao);
        gl->glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(CVec3f)) * count, points, GL_STREAM_DRAW);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CVec3f), nullptr);
        gl->glDrawArrays(glPrimitive(primitiveType), 0, count);
        if (m_r.stats) ++m_r.stats->drawCalls;

        gl->glBindVertexArray(GLuint(oldVao));
        gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(oldBuffer));
        gl->glUseProgram(GLuint(oldProgram));
        gl->glDepthRange(oldRange[0], oldRange[1]);
        if (oldBlend) gl->glEnable(GL_BLEND); else gl->glDisable(GL_BLEND);
        if (oldDepth) gl->glEnable(GL_DEPTH_TEST); else gl->glDisable(GL_DEPTH_TEST);
        if (oldCull) gl->glEnable(GL_CULL_FACE); else gl->glDisable(GL_CULL_FACE);
        if (!oldPointSize) gl->glDisable(GL_PROGRAM_POINT_SIZE);
        gl->glBlendFunc(GLenum(oldSrc), GLenum(oldDst));
        gl->glLineWidth(oldWidth);
    }

private:
    // The buffers are generated only after a successful build, so a non-null m_program means they
    // exist too.
    bool ready()
    {
        if (m_program) return true;
        if (m_failed) return false;
        if (!compile(m_program, kImmediateVertex, kImmediateFragment)) {
            // compile leaves a non-null program behind on failure. Without this reset the next
            // call would take it for a usable one.
            m_program.reset();
            m_failed = true;
            return false;
        }
        m_r.gl->glGenVertexArrays(1, &m_vao);
        m_r.gl->glGenBuffers(1, &m_vbo);
        return true;
    }

    CGLRenderer::Impl &m_r;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    GLuint m_vao = 0, m_vbo = 0;
    // Remembers a failed build, so it isn't compiled again on each Draw.
    bool m_failed = false;
};

// Returns null before GL is set up. The pointer stays owned by the renderer and is not to be used
// after releaseImmediate.
CImmediateDraw *CGLRenderer::Impl::Immediate()
{
    if (!gl) return nullptr;
    if (!immediate) immediate = std::make_shared<ImmediateDraw>(*this);
    return immediate.get();
}

void CGLRenderer::Impl::releaseImmediate()
{
    if (immediate) immediate->release();
    immediate.reset();
}

} // namespace vgx
