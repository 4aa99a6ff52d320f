// Built into the programs that use the problem-file reader when they are built with the
// sanitizers: CLN, the number library beneath GiNaC, allocates a block while it starts and keeps
// it to the end of the process, which the leak checker would report at every exit. The
// suppression is not listed at the exit either, so that standard error holds what the program
// itself writes.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcln.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
