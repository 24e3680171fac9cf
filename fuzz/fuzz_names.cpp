// Fuzz target: the names-file reader, then the schema writer.
#include "fuzz_harness.h"
#include "mdb_names.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *file = fuzz_file(data, size, ".names");
    if (setjmp(Fuzz_env) == 0) {
        ld_names(file);
        print_names();
    }
    fuzz_reset();
    return 0;
}
