// The outline: the position only.
void EmitModelVertex(vec3 position, vec3 normal)
{
    gl_Position = vec4((vec4(position, 1.0) * g_mModel).xyz, 1.0) * g_mViewProj;
}
