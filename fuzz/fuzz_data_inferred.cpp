// Fuzz target: the data-file reader without a names file, so that the schema is inferred
// from the examples; each run starts from no schema.
#include "fuzz_harness.h"
#include "mdb_load.h"
#include "mdb_names.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

static void forget_schema() {
    if (Names) {
        for (int i = 0; i < vmax(Names); i++) {
            attr_def_t *a = vref(attr_def_t, Names, i);
            free_vec(a->values);
            free_symbol_tree(a->value_index);
        }
        shorten_vecn(attr_def_t, Names, vmax(Names));
    }
    if (Classes) shorten_vecn(atom_t, Classes, vmax(Classes));
    Names_defined = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *file = fuzz_file(data, size, ".data");
    forget_schema();
    static DATA *d;
    d = nullptr;
    if (setjmp(Fuzz_env) == 0) {
        d = ld_data(file);
        fprint_data(stdout, d);
        print_names();
    }
    fuzz_free_data(d);
    fuzz_reset();
    return 0;
}
