/*
 * Turns planar contours, holes included, into indexed triangles with the GLU tessellator.
 * Tessellate copies each usable contour point into points and hands GLU a four-number record whose
 * last slot is the point's index. When the polygon ends, GLU calls back with runs of those
 * records, and onEnd unrolls each run into index triples. The callbacks share one TessState, which
 * writes straight into the caller's vectors, so new indices continue after points already there.
 */
#include "vgx/CPolygonTessellator.h"

#include <GL/glu.h>

#include <array>
#include <memory>

namespace vgx {

namespace {

struct TessState {
    std::vector<CVec3d> *points;
    std::vector<uint32_t> *triangles;
    // Crossing vertices live here until the tessellator is done.
    std::vector<std::unique_ptr<std::array<GLdouble, 4>>> extra;
    GLenum mode = GL_TRIANGLES;
    std::vector<uint32_t> run;
    bool failed = false;
};

uint32_t indexOf(const GLdouble *p)
{
    // The slot holds a whole number, and a double represents every uint32_t exactly, so the cast
    // loses nothing.
    return uint32_t(p[3]);
}

void APIENTRY onBegin(GLenum mode, void *data)
{
    auto *s = static_cast<TessState *>(data);
    s->mode = mode;
    s->run.clear();
}

void APIENTRY onVertex(void *vertex, void *data)
{
    auto *s = static_cast<TessState *>(data);
    s->run.push_back(indexOf(static_cast<const GLdouble *>(vertex)));
}

void APIENTRY onEnd(void *data)
{
    auto *s = static_cast<TessState *>(data);
    const auto &r = s->run;
    auto add = [s](uint32_t a, uint32_t b, uint32_t c) {
        s->triangles->push_back(a);
        s->triangles->push_back(b);
        s->triangles->push_back(c);
    };
    // No edge flag callback is registered, so GLU is free to send fans and strips as well as plain
    // triangles.
    if (s->mode == GL_TRIANGLES) {
        for (size_t i = 0; i + 2 < r.size(); i += 3) add(r[i], r[i + 1], r[i + 2]);
    } else if (s->mode == GL_TRIANGLE_FAN) {
        for (size_t i = 1; i + 1 < r.size(); ++i) add(r[0], r[i], r[i + 1]);
    } else if (s->mode == GL_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < r.size(); ++i) {
            // Odd steps swap the first two corners to keep one winding: run 0, 1, 2, 3 gives (0,
            // 1, 2) and (2, 1, 3).
            if (i % 2 == 0)
                add(r[i], r[i + 1], r[i + 2]);
            else
                add(r[i + 1], r[i], r[i + 2]);
        }
    }
    s->run.clear();
}

// Called where edges cross or points coincide. The new point takes the next free index, and the
// record is allocated on its own so that its address holds while extra grows.
void APIENTRY onCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data)
{
    auto *s = static_cast<TessState *>(data);
    auto v = std::make_unique<std::array<GLdouble, 4>>();
    (*v)[0] = coords[0];
    (*v)[1] = coords[1];
    (*v)[2] = coords[2];
    (*v)[3] = GLdouble(s->points->size());
    s->points->push_back({coords[0], coords[1], coords[2]});
    *out = v->data();
    s->extra.push_back(std::move(v));
}

void APIENTRY onError(GLenum, void *data)
{
    static_cast<TessState *>(data)->failed = true;
}

using Callback = void(APIENTRY *)();

} // namespace

bool CPolygonTessellator::Tessellate(const std::vector<std::vector<CVec3d>> &contours, const CVec3d &normal,
                                     std::vector<CVec3d> &points, std::vector<uint32_t> &triangles, bool nonZero)
{
    GLUtesselator *tess = gluNewTess();
    if (!tess) return false;
    TessState state;
    state.points = &points;
    state.triangles = &triangles;
    const size_t triBefore = triangles.size();
    // Input copies with the point index in the fourth slot.
    std::vector<std::array<GLdouble, 4>> input;
    size_t total = 0;
    for (const auto &c : contours) total += c.size();
    // GLU keeps the record pointers until the polygon ends. Without the full reserve, a
    // reallocation in the loop below would leave them dangling.
    input.reserve(total);

    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(onBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(onError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, nonZero ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, normal.x, normal.y, normal.z);

    gluTessBeginPolygon(tess, &state);
    for (const auto &c : contours) {
        // A skipped contour adds nothing to points, so output indices match input positions only
        // while no earlier contour was skipped.
        if (c.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const CVec3d &p : c) {
            input.push_back({p.x, p.y, p.z, GLdouble(points.size())});
            points.push_back(p);
            gluTessVertex(tess, input.back().data(), input.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // An error takes back the triangles but leaves the appended points. A run without error that
    // yields no triangle also returns false.
    if (state.failed) triangles.resize(triBefore);
    return !state.failed && triangles.size() > triBefore;
}

} // namespace vgx
