// Under the leak checker: allocations that the GL driver and the sanitizer runtime keep for the life
// of the process are theirs, not the layer's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libubsan.so\nleak:libLLVM\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libdrm\nleak:libdbus-1\n";
}
