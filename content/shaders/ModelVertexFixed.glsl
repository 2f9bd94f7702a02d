// Lighting per vertex for the fixed-function stages: stage 0 reads the lit colour and the texture
// coordinates, stage 1 the caustic pattern's.
@include "ModelLighting.glsl"
@include "CausticCoordinates.glsl"
void EmitWorldVertex(vec3 world, vec3 normal)
{
    gl_Position = vec4(world, 1.0) * g_mViewProj;
    twDiffuse = vec4(DiffuseLight(world, normal), 1.0);
    twSpecular = vec4(0.0);
    twTexCoord0 = vec4(aTex0.xy, 0.0, 1.0);
    twTexCoord1 = vec4(CausticCoordinates(world), 0.0, 1.0);
}
void EmitModelVertex(vec3 position, vec3 normal) { EmitWorldVertex(ModelWorldPosition(position), ModelWorldNormal(normal)); }
