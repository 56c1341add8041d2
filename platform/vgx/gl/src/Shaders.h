/*
 * Holds GLSL 3.30 sources as string constants, paired into vertex and fragment stages for scene
 * geometry, full-screen passes, sprites and pictures. Each fragment stage reads by name what its
 * vertex stage writes, so an output and its input must be changed together. Scene and picture
 * varyings depend on VGX_ switches, so both stages of a program need the same set, inserted after
 * the #version line, which GLSL wants first. Attribute locations mean the same throughout: 0
 * position, 1 normal, 2 texture coordinates, 3 colour, 4 to 7 the columns of an instance matrix, 8
 * its tint. Vertex buffers rely on these numbers.
 */
#pragma once

namespace vgx::glsl {

// One program for all scene geometry; features switch by #defines so that
// each variant reads and passes on only what it uses (software
// rasterisers pay per vertex attribute and per varying). VGX_CLIP writes
// clip distances (only used when a state has clip planes). VGX_INST draws
// one mesh many times: each instance's world matrix and colour are
// attributes stepping once per instance.
inline const char *kSceneVertex = R"(#version 330 compatibility
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef VGX_INST
layout(location = 4) in vec4 aInst0;
layout(location = 5) in vec4 aInst1;
layout(location = 6) in vec4 aInst2;
layout(location = 7) in vec4 aInst3;
layout(location = 8) in vec4 aTint;
#endif
uniform mat4 uWorld;
uniform mat4 uModelView;
uniform mat4 uModelViewProj;
uniform mat3 uNormalView;
uniform mat4 uTexMat;
uniform int uClipCount;
uniform vec4 uClip[8];
#if defined(VGX_FLAT) || defined(VGX_CAP)
out vec3 vViewPos;
#endif
#ifdef VGX_LIT
out vec3 vNormal;
#endif
#ifdef VGX_TEX
out vec2 vUv;
#endif
#ifdef VGX_VCOL
out vec4 vColor;
#endif
#ifdef VGX_CLIP
out float gl_ClipDistance[8];
#endif
void main() {
#ifdef VGX_INST
    mat4 inst = mat4(aInst0, aInst1, aInst2, aInst3);
    vec4 pos = inst * vec4(aPos, 1.0);
#else
    vec4 pos = vec4(aPos, 1.0);
#endif
#if defined(VGX_FLAT) || defined(VGX_CAP)
    vViewPos = (uModelView * pos).xyz;
#endif
#ifdef VGX_LIT
#ifdef VGX_INST
    // Inverse transpose of the instance's 3x3 part by its cofactors (the
    // determinant's sign kept), normalised as the merged batches have it.
    mat3 m = mat3(inst);
    vec3 c0 = cross(m[1], m[2]);
    vec3 n = mat3(c0, cross(m[2], m[0]), cross(m[0], m[1])) * aNormal;
    float len2 = dot(n, n);
    n = len2 > 0.0 ? n * (sign(dot(m[0], c0)) * inversesqrt(len2)) : vec3(0.0);
    vNormal = uNormalView * n;
#else
    vNormal = uNormalView * aNormal;
#endif
#endif
#ifdef VGX_TEX
    vUv = (uTexMat * vec4(aUv, 0.0, 1.0)).xy;
#endif
#ifdef VGX_VCOL
#ifdef VGX_INST
    vColor = aColor * aTint;
#else
    vColor = aColor;
#endif
#endif
#ifdef VGX_CLIP
    vec4 world = uWorld * pos;
    for (int i = 0; i < 8; ++i)
        gl_ClipDistance[i] = i < uClipCount ? dot(uClip[i], vec4(world.xyz / world.w, 1.0)) : 1.0;
#endif
    gl_Position = uModelViewProj * pos;
}
)";

// Variant switches (#defines): VGX_TEX, VGX_LIT, VGX_VCOL, VGX_ALPHA,
// VGX_CAP, VGX_SPEC, VGX_FLAT (some vertices lack normals).
inline const char *kSceneFragment = R"(#version 330 compatibility
#if defined(VGX_FLAT) || defined(VGX_CAP)
in vec3 vViewPos;
#endif
#ifdef VGX_LIT
in vec3 vNormal;
#endif
#ifdef VGX_TEX
in vec2 vUv;
#endif
#ifdef VGX_VCOL
in vec4 vColor;
#endif
uniform vec4 uDiffuse;
uniform vec4 uSpecular;
uniform vec4 uEmissive;
uniform float uShininess;
uniform vec3 uLitBase; // emissive + ambient light on the ambient colour
uniform vec4 uLightDiffuse;
uniform sampler2D uTex;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform vec3 uCapNormal;
out vec4 fragColor;
#ifdef VGX_ALPHA
bool alphaPass(float a) {
    if (uAlphaFunc == 0) return false;
    if (uAlphaFunc == 1) return a < uAlphaRef;
    if (uAlphaFunc == 2) return a == uAlphaRef;
    if (uAlphaFunc == 3) return a <= uAlphaRef;
    if (uAlphaFunc == 4) return a > uAlphaRef;
    if (uAlphaFunc == 5) return a != uAlphaRef;
    if (uAlphaFunc == 6) return a >= uAlphaRef;
    return true;
}
#endif
void main() {
    vec4 base = uDiffuse;
#ifdef VGX_VCOL
    base *= vColor;
#endif
#ifdef VGX_TEX
    base *= texture(uTex, vUv);
#endif
#ifdef VGX_ALPHA
    if (!alphaPass(base.a)) discard;
#endif
#ifdef VGX_CAP
    if (!gl_FrontFacing) {
        vec3 v = normalize(-vViewPos);
        // Inside of a cut closed mesh: a flat cap facing the viewer.
        vec3 cn = normalize(uCapNormal);
        if (dot(cn, v) < 0.0) cn = -cn;
        float cd = max(dot(cn, v), 0.0);
        fragColor = vec4(base.rgb * 0.7 * (0.35 + 0.65 * cd), base.a);
        return;
    }
#endif
#ifndef VGX_LIT
    fragColor = vec4(min(base.rgb + uEmissive.rgb, vec3(1.0)), base.a);
#else
    // The head lamp sits just above and left of the eye, so faces at
    // different angles differ; it lights whichever side the viewer sees.
    // A face turned to the viewer gets the full lamp: its own colour.
    const vec3 v = vec3(0.0, 0.0, 1.0);
    const vec3 l = normalize(vec3(-0.15, 0.3, 1.0));
    vec3 n = vNormal;
#ifdef VGX_FLAT
    if (dot(n, n) < 1e-8) n = cross(dFdx(vViewPos), dFdy(vViewPos)); // no normal given: the face's
#endif
    n = normalize(n);
    if (dot(n, v) < 0.0) n = -n;
    float ndl = min(max(dot(n, l), 0.0) / l.z, 1.0);
    vec3 color = uLitBase + base.rgb * uLightDiffuse.rgb * ndl;
#ifdef VGX_SPEC
    color += uSpecular.rgb * pow(max(dot(n, normalize(l + v)), 0.0), uShininess);
#endif
    fragColor = vec4(min(color, vec3(1.0)), base.a);
#endif
}
)";

// Full-screen passes: gradient (vertex colours) and sky.
inline const char *kScreenVertex = R"(#version 330 compatibility
layout(location = 0) in vec2 aPos;
layout(location = 3) in vec4 aColor;
out vec2 vNdc;
out vec4 vColor;
void main() {
    vNdc = aPos;
    vColor = aColor;
    gl_Position = vec4(aPos, 0.999999, 1.0);
}
)";

// Runs behind kScreenVertex and passes on the colour interpolated between the corners, alpha
// included and untinted. That vertex stage sets w to 1, so the blend is linear across the screen.
// It also sets depth to 0.999999, just inside the far plane: the pass is not clipped, yet lies
// behind nearly all that is drawn with depth. vNdc is written there but not read here, which GLSL
// allows.
inline const char *kGradientFragment = R"(#version 330 compatibility
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Also runs behind kScreenVertex: each pixel's far-plane point is unprojected and uEye subtracted,
// giving a view direction with z up. Below the horizon the ground colour falls from 1.1 times
// uGround to uGround itself at dir.z = -0.25. Above it, depth grows from about 0.93 overhead to
// 12.5 at the horizon, where the 0.08 floor avoids a division by zero. uSun points away from the
// sun and must not be zero, nor may uGamma. uCover must stay below 1 for smoothstep; the five
// noise octaves sum to at most 0.96875, so a cover above that leaves no clouds.
inline const char *kSkyFragment = R"(#version 330 compatibility
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSun;
uniform float uEnergy;
uniform float uKMie;
uniform float uKRayleigh;
uniform float uGamma;
uniform float uCover;
uniform float uNoiseScale;
uniform float uNoiseWeight;
uniform vec3 uCloud;
uniform vec3 uGround;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) { v += a * noise(p); p *= 2.03; a *= 0.5; }
    return v;
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 sun = normalize(-uSun); // towards the sun
    if (dir.z < 0.0) {
        float h = clamp(-dir.z * 4.0, 0.0, 1.0);
        fragColor = vec4(mix(uGround * 1.1, uGround, h), 1.0);
        return;
    }
    // Single scattering along the view ray through a thin atmosphere.
    vec3 waves = vec3(0.650, 0.570, 0.475);
    vec3 rayleigh = uKRayleigh / pow(waves, vec3(4.0));
    float mu = dot(dir, sun);
    float depth = 1.0 / max(dir.z + 0.08, 0.08);
    float sunDepth = 1.0 / max(sun.z + 0.08, 0.08);
    vec3 extinction = exp(-(rayleigh * 4.0 + uKMie * 400.0) * (depth + sunDepth) * 0.05);
    float pr = 0.75 * (1.0 + mu * mu);
    float g = -0.99;
    float pm = 1.5 * ((1.0 - g * g) / (2.0 + g * g)) * (1.0 + mu * mu) / pow(1.0 + g * g - 2.0 * g * mu, 1.5);
    vec3 sky = uEnergy * (rayleigh * pr + vec3(uKMie) * pm * 2.0) * depth * extinction;
    sky = pow(1.0 - exp(-sky), vec3(1.0 / uGamma));
    // Clouds on a plane above the eye.
    vec2 uv = dir.xy / max(dir.z, 0.02) * (uNoiseScale / 32.0);
    float n = fbm(uv * 1.5);
    float c = smoothstep(uCover, 1.0, n) * uNoiseWeight * 2.0;
    c *= smoothstep(0.0, 0.15, dir.z);
    fragColor = vec4(mix(sky, uCloud, clamp(c, 0.0, 1.0)), 1.0);
}
)";

// Textured quads in pixels (overlays, labels).
inline const char *kSpriteVertex = R"(#version 330 compatibility
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uProj;
uniform mat4 uWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * uWorld * vec4(aPos, 1.0);
}
)";

// Takes its colour either from the texture or from the vertices, never their product: uTextured
// holds for a whole draw, and vColor is ignored while it is set. uTint then scales all four
// channels separately, so a tint of (1, 1, 1, 0.5) halves alpha and leaves the colour as it was,
// which suits blending with straight alpha, not premultiplied. GL starts uniforms at zero, so a
// program whose uTint was never set gives transparent black.
inline const char *kSpriteFragment = R"(#version 330 compatibility
in vec2 vUv;
in vec4 vColor;
uniform bool uTextured;
uniform sampler2D uTex;
uniform vec4 uTint;
out vec4 fragColor;
void main() {
    vec4 c = uTextured ? texture(uTex, vUv) : vColor;
    fragColor = c * uTint;
}
)";

// Unlit pictures in pixels (screen markers): the texture holds
// premultiplied colours, the tint is premultiplied per vertex (VGX_TINT;
// without it every tint is white). Drawn instanced, or (VGX_QUADS) as
// quads already in pixels with their texture coordinates and tints.
inline const char *kPictureVertex = R"(#version 330 core
#define VGX_TINT 1
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 8) in vec4 aTint;
#ifndef VGX_QUADS
layout(location = 4) in vec4 aInst0;
layout(location = 5) in vec4 aInst1;
layout(location = 6) in vec4 aInst2;
layout(location = 7) in vec4 aInst3;
#endif
uniform mat4 uViewProj;
noperspective out vec2 vUv; // pixels: nothing to correct
#ifdef VGX_TINT
flat out vec4 vTint;
#endif
void main() {
#ifdef VGX_QUADS
    gl_Position = uViewProj * vec4(aPos.xy, 0.0, 1.0);
#else
    mat4 inst = mat4(aInst0, aInst1, aInst2, aInst3);
    gl_Position = uViewProj * (inst * vec4(aPos, 1.0));
#endif
    vUv = aUv;
#ifdef VGX_TINT
    vTint = vec4(aTint.rgb * aTint.a, aTint.a);
#endif
}
)";

// Multiplies two premultiplied colours, which gives a premultiplied result: a half-covered red
// texel (0.5, 0, 0, 0.5) under a white tint of alpha 0.5, which the vertex stage turns into (0.5,
// 0.5, 0.5, 0.5), comes out as (0.25, 0, 0, 0.25). Blending must therefore add the source
// unscaled; scaling by source alpha again would darken the edges. VGX_TINT is defined in both
// stages and must be removed from both, or vTint has no writer and linking fails. Being flat,
// vTint comes from one vertex per triangle, so all corners of a quad need the same tint.
inline const char *kPictureFragment = R"(#version 330 core
#define VGX_TINT 1
noperspective in vec2 vUv;
#ifdef VGX_TINT
flat in vec4 vTint;
#endif
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
#ifdef VGX_TINT
    fragColor = texture(uTex, vUv) * vTint;
#else
    fragColor = texture(uTex, vUv);
#endif
}
)";

} // namespace vgx::glsl
