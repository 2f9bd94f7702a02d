// Lighting per vertex: the lit colour, the world position and how much the surface faces up for the
// caustics, texture coordinates.
@include "ModelLighting.glsl"
out vec3 vWorld;
out vec3 vLight;
out float vFacing;
out vec2 vUV;
void main()
{
    vWorld = ModelWorldPosition(aPosition);
    vec3 normal = ModelWorldNormal(aNormal);
    vLight = DiffuseLight(vWorld, normal);
    vFacing = normal.y;
    vUV = aTex0.xy;
    gl_Position = vec4(vWorld, 1.0) * g_mViewProj;
}
