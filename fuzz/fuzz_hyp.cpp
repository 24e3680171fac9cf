// Fuzz target: the hypothesis-file reader against a schema with every attribute kind, then
// both printers of the concept.
#include "fuzz_harness.h"
#include "concept.h"
#include "mdb_names.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ld_names(fuzz_text_file(Fuzz_names, ".names"));
    const char *file = fuzz_file(data, size, ".hyp");
    FILE *fp = fopen(file, "r");
    if (!fp) abort();
    static concept_t *c;
    c = nullptr;
    if (setjmp(Fuzz_env) == 0) {
        c = ld_concept(fp);
        fprint_concept(stdout, c);
        fshow_concept(stdout, c);
    }
    release_concept(c);
    fclose(fp);
    fuzz_reset();
    return 0;
}
