// Fuzz target: the data-file reader against a schema with every attribute kind, then the
// dataset writer.
#include "fuzz_harness.h"
#include "mdb_load.h"
#include "mdb_names.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ld_names(fuzz_text_file(Fuzz_names, ".names"));
    const char *file = fuzz_file(data, size, ".data");
    static DATA *d;
    d = nullptr;
    if (setjmp(Fuzz_env) == 0) {
        d = ld_data(file);
        fprint_data(stdout, d);
    }
    fuzz_free_data(d);
    fuzz_reset();
    return 0;
}
