// A swaying plant in object space: the sway rotation g_mModelBlend turns a vertex by one minus its
// blend weight, so the foot (weight 1) stays on the world transform and the tip (weight 0) sways most.
vec3 SwayPosition(vec3 position) { return mix((vec4(position, 1.0) * g_mModelBlend).xyz, position, aBlendWeight.x); }
vec3 SwayNormal(vec3 normal) { return mix((vec4(normal, 0.0) * g_mModelBlend).xyz, normal, aBlendWeight.x); }
