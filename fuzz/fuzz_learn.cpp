// Fuzz target: the learner end to end. The input is a names part and a data part separated by
// a line "%%"; the schema and the examples are loaded, the default grammar completed, a
// ruleset learned with model, written, read back and tested on the examples with error_rate.
#include "fuzz_harness.h"
#include "concept.h"
#include "gram.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

// Small problems only: learning time grows with examples times attributes.
static bool small_enough(DATA *d) {
    return d && vmax(d) > 0 && vmax(d) <= 300 && n_fields() <= 40;
}

static concept_t *written_and_read_back(concept_t *c) {
    char *text = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&text, &len);
    if (!out) abort();
    fshow_concept(out, c);
    fclose(out);
    FILE *in = fmemopen(text, len, "r");
    if (!in) abort();
    concept_t *back = ld_concept(in);
    fclose(in);
    free(text);
    return back;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> parts = fuzz_parts(data, size, 2);
    const char *names = fuzz_part_file(parts[0], ".names");
    const char *examples = fuzz_part_file(parts[1], ".data");
    // What an error exit leaves behind is released on the way out.
    static DATA *d;
    static concept_t *c, *back;
    d = nullptr;
    c = back = nullptr;
    if (setjmp(Fuzz_env) == 0) {
        ld_names(names);
        d = ld_data(examples);
        if (small_enough(d) && ld_grammar("", 1, d)) {
            c = model(d);
            back = written_and_read_back(c);
            if (back->def) error_rate(back, d);
        }
    }
    release_concept(back);
    release_concept(c);
    fuzz_free_data(d);
    fuzz_reset();
    return 0;
}
