// World position, world normal and texture coordinates for per-pixel lighting.
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main()
{
    vWorld = (vec4(aPosition.xyz, 1.0) * g_mModel).xyz;
    vNormal = normalize((g_mModelInvert * vec4(aNormal, 0.0)).xyz);
    vUV = aTex0.xy;
    gl_Position = vec4(vWorld, 1.0) * g_mViewProj;
}
