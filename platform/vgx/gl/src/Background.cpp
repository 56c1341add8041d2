/*
 * Clears the frame and, for gradient and sky backgrounds, fills the view with one quad, so it has
 * to run before the scene is drawn. Both kinds share the quad's corner buffer; the sky gets its
 * look from uniforms, the gradient from four corner colours in a second buffer. Depth test,
 * blending, culling and clip distances are switched off and not restored, so later drawing has to
 * set what it needs.
 */
#include "RendererImpl.h"

#include <vgx/CCamera.h>
#include <vgx/CSky.h>
#include <vgx/CViewport.h>

#include <algorithm>

namespace vgx {

void CGLRenderer::Impl::background()
{
    const int type = curViewport->GetBackgroundType();
    const CColor c = curViewport->GetBackgroundColor(0);
    gl->glClearColor(c.Rf(), c.Gf(), c.Bf(), 1.0f);
    gl->glClearDepth(1.0);
    // glClear obeys the depth mask: with writes still off from earlier drawing, the old depths
    // would stay.
    gl->glDepthMask(GL_TRUE);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (type != BG_GRADIENT && type != BG_SKY) return;
    // With the depth test off nothing is written to the depth buffer either, so the cleared 1.0
    // stays behind the scene.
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
    // A sky type whose sky is not a CSkyAtmosphere falls through to the gradient.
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
        // A gamma of 0 or less goes in as 0.01.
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
        // The viewport counts its colours from the top left; the strip starts at the bottom left.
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

} // namespace vgx
