// Lighting per vertex: the lit colour, the world position and normal for the caustics, texture
// coordinates, from the object-space position and normal the effect's main passes in.
@include "ModelLighting.glsl"
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLight;
out vec2 vUV;
void EmitModelVertex(vec3 position, vec3 normal)
{
    vWorld = ModelWorldPosition(position);
    vNormal = ModelWorldNormal(normal);
    vLight = DiffuseLight(vWorld, vNormal);
    vUV = aTex0.xy;
    gl_Position = vec4(vWorld, 1.0) * g_mViewProj;
}
