// The outline: the position only.
void EmitWorldVertex(vec3 world, vec3 normal) { gl_Position = vec4(world, 1.0) * g_mViewProj; }
void EmitModelVertex(vec3 position, vec3 normal) { EmitWorldVertex((vec4(position, 1.0) * g_mModel).xyz, normal); }
