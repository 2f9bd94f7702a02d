// Where the caustic pattern falls on a world point: projected from above onto x/z, moved along both
// axes with the height, so that a wall facing sideways shows the pattern too and not streaks of it.
// g_vWaterSParam: x scales the pattern, z and w scroll it.
vec2 CausticCoordinates(vec3 world) { return (world.xz + vec2(world.y) * 0.5) * g_vWaterSParam.x + g_vWaterSParam.zw; }
