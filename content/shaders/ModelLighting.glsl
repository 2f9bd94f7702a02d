// Lighting by the shared light, in world space: a directional light arrives as its negated
// direction, a point light as its position (the other one is zero).
vec3 ModelWorldPosition(vec3 position) { return (vec4(position, 1.0) * g_mModel).xyz; }

// Normals go through the inverse transpose of the world matrix.
vec3 ModelWorldNormal(vec3 normal) { return normalize((g_mModelInvert * vec4(normal, 0.0)).xyz); }

vec3 LightVector(vec3 world, out float attenuation)
{
    attenuation = 1.0;
    if (dot(g_vLightDir.xyz, g_vLightDir.xyz) > 0.0)
        return normalize(g_vLightDir.xyz);
    vec3 toLight = g_vLightPos.xyz - world;
    float distance = length(toLight);
    if (g_fLightInvRange > 0.0)
        attenuation = clamp(1.0 - distance * g_fLightInvRange, 0.0, 1.0);
    return distance > 0.0 ? toLight / distance : vec3(0.0, 1.0, 0.0);
}

vec3 DiffuseLight(vec3 world, vec3 normal)
{
    float attenuation;
    vec3 L = LightVector(world, attenuation);
    return g_cLightAmbient.rgb + g_cLightDiffuse.rgb * max(dot(normal, L), 0.0) * attenuation;
}

vec3 EyePosition() { return (vec4(0.0, 0.0, 0.0, 1.0) * g_mViewInvert).xyz; }
