// The moving caustic pattern, projected from above onto world x/z: p0 scales the pattern, p1 is its
// strength, and the last two components scroll it. The water's light is the scene light's colour, and
// it falls from above: a surface gets it as far as its world normal faces up.
vec3 CausticTerm(vec3 world, vec3 normal)
{
    if (!WaterShadowSamplerBound)
        return vec3(0.0);
    vec2 uv = world.xz * g_vWaterSParam.x + g_vWaterSParam.zw;
    float facingUp = max(normalize(normal).y, 0.0);
    return texture(WaterShadowSampler, uv).r * g_vWaterSParam.y * facingUp * g_cLightDiffuse.rgb;
}
