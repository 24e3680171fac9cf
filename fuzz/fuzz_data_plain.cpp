// Fuzz target: the data reader's one-pass reading of plain records against its reading token
// by token, on a schema of numeric and symbolic attributes. Each input is read three ways (one
// pass on one thread and on two, token by token), each from the library's start-up state; the
// examples, the messages and the error count must be the same, or the target aborts.
#include <fcntl.h>
#include "fuzz_harness.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "workers.h"

static const char *const Plain_names = "pos, neg.\n"
                                       "color: red, green, blue.\n"
                                       "temp: continuous.\n"
                                       "size: symbolic.\n"
                                       "depth: continuous.\n";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz_setup();
    return 0;
}

// Every example exactly: kinds, numbers in hexadecimal, symbols by name, labels, weights.
static std::string dump(DATA *d) {
    std::string s;
    char num[64];
    for (int i = 0; d && i < vmax(d); i++) {
        example_t *e = vref(example_t, d, i);
        for (int f = 0; f < vmax(e->inst); f++) {
            aval_t *v = vref(aval_t, e->inst, f);
            s += std::to_string((int)v->kind) + ":";
            if (v->kind == CONTINUOUS) snprintf(num, sizeof num, "%a", v->u.num), s += num;
            if (v->kind == SYMBOL) s += v->u.nom->name;
            s += ",";
        }
        if (e->lab.nom)
            s += e->lab.nom->name;
        else
            snprintf(num, sizeof num, "%a", (double)e->lab.num), s += num;
        snprintf(num, sizeof num, " %a\n", (double)e->wt);
        s += num;
    }
    return s;
}

// What one read of file leaves, its messages (standard error) included.
static std::string load(const std::string &names, const std::string &file, int plain, int threads) {
    static std::string msgs = std::string(fuzz_text_file("", ".msgs"));
    fflush(stderr);
    int saved = dup(2), fd = open(msgs.c_str(), O_WRONLY | O_TRUNC);
    dup2(fd, 2);
    close(fd);
    Plain_records = plain;
    N_threads = threads;
    static DATA *d;
    d = nullptr;
    std::string s;
    if (setjmp(Fuzz_env) == 0) {
        ld_names(names.c_str());
        d = ld_data(file.c_str());
        s = dump(d);
    }
    s += "errors " + std::to_string(total_errors) + "\n";
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    if (FILE *fp = fopen(msgs.c_str(), "r")) {
        for (int c; (c = getc(fp)) != EOF;) s += (char)c;
        fclose(fp);
    }
    fuzz_free_data(d);
    fuzz_reset();
    Plain_records = 1;
    N_threads = 1;
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The scratch files' names are copied: the harness reuses its name slots.
    std::string file = fuzz_file(data, size, ".data");
    std::string names = fuzz_text_file(Plain_names, ".names");
    std::string tokens = load(names, file, 0, 1);
    if (load(names, file, 1, 1) != tokens || load(names, file, 1, 2) != tokens) abort();
    return 0;
}
