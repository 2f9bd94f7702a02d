// The colour lit per vertex, with the caustics per pixel; a technique without the water-shadow
// sampler defines TW_NO_CAUSTICS first.
#ifdef TW_NO_CAUSTICS
vec3 CausticTerm(vec3 world, vec3 normal) { return vec3(0.0); }
#else
@include "Caustics.glsl"
#endif
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLight;
in vec2 vUV;
void main()
{
    vec4 base = DiffuseSamplerBound ? texture(DiffuseSampler, vUV) : vec4(1.0);
    twFragColor = vec4(base.rgb * (vLight + CausticTerm(vWorld, vNormal)), base.a);
}
