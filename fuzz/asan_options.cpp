// AddressSanitizer's defaults for the fuzz targets. ASAN_OPTIONS in the
// environment still overrides them, for instance to replay a finding with
// full allocation stacks: ASAN_OPTIONS=malloc_context_size=30 fuzz_x crash-file
//
// - The allocation stacks that AddressSanitizer records are kept for good,
//   one per distinct stack. Its fast unwinder follows frame pointers, which
//   Qt's libraries do not keep, so every allocation made inside Qt records
//   a stack of stale words that is new each time: millions in a few minutes.
//   One frame, the allocating call itself, keeps them few.
// - The quarantine holds freed memory back to catch late uses. Each input's
//   allocations are far below 32 MB; the default 256 MB (counted without
//   redzones, so nearly twice that in memory) only fills the machine.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=1:quarantine_size_mb=32";
}
