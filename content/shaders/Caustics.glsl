// The moving caustic pattern of strength g_vWaterSParam.y. The water's light is the scene light's
// colour, and it falls from above: a surface gets it as far as its world normal faces up.
@include "CausticCoordinates.glsl"
vec3 CausticTerm(vec3 world, vec3 normal)
{
    if (!WaterShadowSamplerBound)
        return vec3(0.0);
    vec2 uv = CausticCoordinates(world);
    float facingUp = max(normalize(normal).y, 0.0);
    return texture(WaterShadowSampler, uv).r * g_vWaterSParam.y * facingUp * g_cLightDiffuse.rgb;
}
