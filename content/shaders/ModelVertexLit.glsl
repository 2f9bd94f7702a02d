// Lighting per vertex: the lit colour, the world position for the caustics, texture coordinates.
@include "ModelLighting.glsl"
out vec3 vWorld;
out vec3 vLight;
out vec2 vUV;
void main()
{
    vWorld = ModelWorldPosition(aPosition);
    vLight = DiffuseLight(vWorld, ModelWorldNormal(aNormal));
    vUV = aTex0.xy;
    gl_Position = vec4(vWorld, 1.0) * g_mViewProj;
}
