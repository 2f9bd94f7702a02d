// Per-pixel lighting with a soft highlight and the caustics. A technique that maps normals defines
// TW_BUMP_MAP first and passes the world tangent frame: the normal then comes from the bump map
// where the material has one and the vertices have a frame.
@include "ModelLighting.glsl"
@include "Caustics.glsl"
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
#ifdef TW_BUMP_MAP
in vec3 vTangent;
in vec3 vBinormal;
vec3 SurfaceNormal()
{
    vec3 N = normalize(vNormal);
    if (!BumpmapSamplerBound || dot(vTangent, vTangent) == 0.0 || dot(vBinormal, vBinormal) == 0.0)
        return N;
    vec3 mapped = texture(BumpmapSampler, vUV).xyz * 2.0 - 1.0;
    return normalize(normalize(vTangent) * mapped.x + normalize(vBinormal) * mapped.y + N * mapped.z);
}
#else
vec3 SurfaceNormal() { return normalize(vNormal); }
#endif
// x to the 24th by squaring: pow is an exp2 of a log2, several times the work on a software rasterizer.
float Power24(float x)
{
    float x3 = x * x * x;
    float x6 = x3 * x3;
    float x12 = x6 * x6;
    return x12 * x12;
}
void main()
{
    vec4 base = DiffuseSamplerBound ? texture(DiffuseSampler, vUV) : vec4(1.0);
    vec3 N = SurfaceNormal();
    float attenuation;
    vec3 L = LightVector(vWorld, attenuation);
    vec3 V = normalize(EyePosition() - vWorld);
    vec3 H = normalize(L + V);
    vec3 light = g_cLightAmbient.rgb + g_cLightDiffuse.rgb * max(dot(N, L), 0.0) * attenuation;
    float highlight = Power24(max(dot(N, H), 0.0)) * 0.25 * attenuation;
    vec3 colour = base.rgb * (light + CausticTerm(vWorld, N)) + g_cLightSpecular.rgb * highlight;
    twFragColor = vec4(colour, base.a);
}
