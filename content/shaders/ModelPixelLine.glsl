void main() { twFragColor = vec4(g_cLineColor.rgb, 1.0); }
