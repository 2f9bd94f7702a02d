// A tidewren vertex blended over the palette matrices of its bones: g_iSkinBones + 1 of them, at most
// three, the last weight making up the rest. The slots are stored as a colour, so they arrive as B, G,
// R, A: the first slot in z, the second in y, the third in x. The matrices carry the body's pose and
// scale in model space; the world matrix places it.
mat4 SkinMatrix()
{
    ivec3 slot = clamp(ivec3(aBlendIndices.zyx * 255.0 + 0.5), 0, 19);
    if (g_iSkinBones <= 0)
        return g_mSkinPalettes[slot.x];
    if (g_iSkinBones == 1)
        return g_mSkinPalettes[slot.x] * aBlendWeight.x + g_mSkinPalettes[slot.y] * (1.0 - aBlendWeight.x);
    return g_mSkinPalettes[slot.x] * aBlendWeight.x + g_mSkinPalettes[slot.y] * aBlendWeight.y +
           g_mSkinPalettes[slot.z] * (1.0 - aBlendWeight.x - aBlendWeight.y);
}
vec3 SkinPosition(mat4 bones, vec3 position) { return (vec4(position, 1.0) * bones).xyz; }
// A direction turned with the bones; a zero direction stays zero.
vec3 SkinDirection(mat4 bones, vec3 direction) { return (vec4(direction, 0.0) * bones).xyz; }
// A direction turned with the bones and the world matrix, of unit length (zero stays zero: a model
// without a tangent frame).
vec3 SkinWorldDirection(mat4 bones, vec3 direction)
{
    vec3 turned = (vec4(direction, 0.0) * bones * g_mModel).xyz;
    float length2 = dot(turned, turned);
    return length2 > 0.0 ? turned * inversesqrt(length2) : vec3(0.0);
}
