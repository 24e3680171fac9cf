// Fuzz target: the path of hyp-predict. The input is a names part, a ruleset part and a test
// data part separated by lines "%%"; the schema, the ruleset and the examples are loaded, and
// every example is classified with the deciding rule's counts and confidence and with the
// evidence for the first class, as hyp-predict prints them.
#include "fuzz_harness.h"
#include "concept.h"
#include "mdb_names.h"
#include "model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

static void predict_all(concept_t *c, DATA *d) {
    symbol_t *first = Classes && vmax(Classes) > 0 ? vref(atom_t, Classes, 0)->nom : nullptr;
    example_t *ex = vbase<example_t>(d);
    for (int i = 0; i < vmax(d); i++) {
        ex_count_t p, n;
        symbol_t *cl = classify_counts(c, ex[i].inst, &p, &n);
        printf("%s %g %g %.4f\n", cl ? cl->name : "?", (double)p, (double)n,
               laplace_confidence(p, n));
        if (first) printf("%d\n", class_counts(c, ex[i].inst, first, &p, &n));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> parts = fuzz_parts(data, size, 3);
    const char *names = fuzz_part_file(parts[0], ".names");
    const char *rules = fuzz_part_file(parts[1], ".hyp");
    const char *test = fuzz_part_file(parts[2], ".test");
    static DATA *d;
    static concept_t *c;
    static FILE *fp;
    d = nullptr;
    c = nullptr;
    fp = nullptr;
    if (setjmp(Fuzz_env) == 0) {
        ld_names(names);
        fp = fopen(rules, "r");
        if (!fp) abort();
        c = ld_concept(fp);
        d = ld_data(test);
        if (d) predict_all(c, d);
    }
    if (fp) fclose(fp);
    release_concept(c);
    fuzz_free_data(d);
    fuzz_reset();
    return 0;
}
