// Lighting per vertex: the lit colour, the world position and normal for the caustics, texture
// coordinates, from a world-space position and normal or from the object-space ones the effect's main
// passes in.
@include "ModelLighting.glsl"
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLight;
out vec2 vUV;
void EmitWorldVertex(vec3 world, vec3 normal)
{
    vWorld = world;
    vNormal = normal;
    vLight = DiffuseLight(world, normal);
    vUV = aTex0.xy;
    gl_Position = vec4(world, 1.0) * g_mViewProj;
}
void EmitModelVertex(vec3 position, vec3 normal) { EmitWorldVertex(ModelWorldPosition(position), ModelWorldNormal(normal)); }
