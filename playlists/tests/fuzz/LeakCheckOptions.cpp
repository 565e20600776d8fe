// The sanitizer options of the fuzz targets that reach the library's client
// (and of the copy of the target that runs as the server's monitor).
//
// The sanitizer runtime of our compiler (GCC 12's) watches __tls_get_addr
// and, when a module's dynamic TLS block starts 16 bytes past a page start,
// takes the two words before it for the header an old glibc (2.19–2.24) put
// there and reads the block's place and size from them. Since glibc 2.25 the
// block is a plain malloc'd one, so those words belong to the allocator and
// the "block" is a made-up range; the leak check at the end then scans it and
// its tracer dies ("Tracer caught signal 11"), with no leak found. Where a
// block lands follows the run's allocations, so a run hits it or not by the
// state it finds (a test home kept from an earlier run). Without the
// interception the dynamic TLS blocks are not scanned for pointers; nothing of
// ours keeps memory only there.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
