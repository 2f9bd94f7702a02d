// World position, world normal and texture coordinates for per-pixel lighting, from the object-space
// position and normal the effect's main passes in.
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void EmitModelVertex(vec3 position, vec3 normal)
{
    vWorld = (vec4(position, 1.0) * g_mModel).xyz;
    vNormal = normalize((g_mModelInvert * vec4(normal, 0.0)).xyz);
    vUV = aTex0.xy;
    gl_Position = vec4(vWorld, 1.0) * g_mViewProj;
}
