// The moving caustic pattern, projected from above onto world x/z: p0 scales the pattern, p1 is its
// strength, and the last two components scroll it. It is light of the light's colour, and it falls on
// what faces up (facing: the world normal's y).
vec3 CausticTerm(vec3 world, float facing)
{
    if (!WaterShadowSamplerBound)
        return vec3(0.0);
    vec2 uv = world.xz * g_vWaterSParam.x + g_vWaterSParam.zw;
    return texture(WaterShadowSampler, uv).r * g_vWaterSParam.y * clamp(facing, 0.0, 1.0) * g_cLightDiffuse.rgb;
}
