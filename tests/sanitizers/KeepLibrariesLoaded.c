/* Preloaded into every test of the ASan build: dlclose does nothing, so a library opened at run
 * time stays mapped until the process ends. Mesa's GL libraries (libGLX_mesa, swrast_dri.so, opened by Qt's
 * GLX integration) keep blocks that only their static data points to, and are closed at exit: once unmapped,
 * LeakSanitizer no longer sees those pointers and reports the blocks as leaks of an
 * "<unknown module>" (two of 56 bytes and one of 128 in the GUI tests). Kept mapped, they
 * are reachable, as they are in a normal run. Built without sanitizers, since the uninstrumented
 * helpers the tests start (xvfb-run, Xvfb, xauth) inherit the preload too. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
