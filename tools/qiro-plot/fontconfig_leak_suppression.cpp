// Built into qiro-plot and its tests when they are built with the sanitizers: fontconfig, which
// cairo asks for the fonts of a PNG's or a PDF's text, loses a few small blocks of its
// configuration while it starts, which the leak checker would report at every exit. The
// suppression is not listed at the exit either, so that standard error holds what the program
// itself writes.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
