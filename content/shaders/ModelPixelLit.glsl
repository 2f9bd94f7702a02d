// Per-pixel lighting with a soft highlight and the caustics.
@include "ModelLighting.glsl"
@include "Caustics.glsl"
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
void main()
{
    vec4 base = DiffuseSamplerBound ? texture(DiffuseSampler, vUV) : vec4(1.0);
    vec3 N = normalize(vNormal);
    float attenuation;
    vec3 L = LightVector(vWorld, attenuation);
    vec3 V = normalize(EyePosition() - vWorld);
    vec3 H = normalize(L + V);
    vec3 light = g_cLightAmbient.rgb + g_cLightDiffuse.rgb * max(dot(N, L), 0.0) * attenuation;
    float highlight = pow(max(dot(N, H), 0.0), 24.0) * 0.25 * attenuation;
    vec3 colour = base.rgb * (light + CausticTerm(vWorld, N)) + g_cLightSpecular.rgb * highlight;
    twFragColor = vec4(colour, base.a);
}
