// The moving caustic pattern, projected from above onto world x/z: p0 scales the pattern, p1 is its
// strength, and the last two components scroll it.
float CausticTerm(vec3 world)
{
    if (!WaterShadowSamplerBound)
        return 0.0;
    vec2 uv = world.xz * g_vWaterSParam.x + g_vWaterSParam.zw;
    return texture(WaterShadowSampler, uv).r * g_vWaterSParam.y;
}
