// Fuzz target: the grammar-file reader with completion and indexing against a schema with
// every attribute kind, then the grammar printers and one round of refinements.
#include "fuzz_harness.h"
#include "desref.h"
#include "gram.h"
#include "gramaux.h"
#include "mdb_load.h"
#include "mdb_names.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ld_names(fuzz_text_file(Fuzz_names, ".names"));
    DATA *train = ld_data(fuzz_text_file(Fuzz_examples, ".data"));
    const char *file = fuzz_file(data, size, ".gram");
    if (setjmp(Fuzz_env) == 0) {
        if (ld_grammar(file, 0, train)) {
            print_grammar();
            print_grammar_indices();
        }
        // Small grammars only: the refinements of a large one grow combinatorially.
        if (Grammar && vmax(Grammar) <= 12 && total_errors == 0) {
            vec_t *u = new_vec(gsym_t);
            make_the_universe(vref(atom_t, Classes, 0)->nom, u);
            compute_designated_refinements(u, nullptr, Max_priority);
            print_designated_refinements();
            free_vec(u);
        }
    }
    fuzz_free_data(train);
    fuzz_reset();
    return 0;
}
