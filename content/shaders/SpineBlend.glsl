// A fish vertex placed by the two pieces of its body that it follows: their palette matrices mixed
// by its blend weight. The indices are stored as a colour, so they arrive as B, G, R, A: the first
// placed in z, the second in y. The matrices carry the fish's world placement and scale.
mat4 SpinePieceMatrix()
{
    ivec2 placed = clamp(ivec2(aBlendIndices.zy * 255.0 + 0.5), 0, 19);
    float weight = aBlendWeight.x;
    return g_mSkinPalettes[placed.x] * weight + g_mSkinPalettes[placed.y] * (1.0 - weight);
}
vec3 SpinePosition(mat4 pieces, vec3 position) { return (vec4(position, 1.0) * pieces).xyz; }
// A direction turned with the pieces; a zero direction (no tangents in the vertices) stays zero.
vec3 SpineDirection(mat4 pieces, vec3 direction)
{
    vec3 turned = (vec4(direction, 0.0) * pieces).xyz;
    float length2 = dot(turned, turned);
    return length2 > 0.0 ? turned * inversesqrt(length2) : vec3(0.0);
}
