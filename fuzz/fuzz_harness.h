// Shared harness of the fuzz targets: inputs go to a scratch file, standard output to
// /dev/null, and a fatal error or the error limit returns to the harness instead of ending
// the process. Every run starts from the library's start-up state and ends by releasing the
// symbols it interned, so that memory stays flat however many distinct words the inputs hold:
// a target loads what it needs (a fixed schema, say) in each run.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <unistd.h>
#include "concept.h"
#include "error.h"
#include "gram.h"
#include "intern.h"
#include "lex.h"
#include "mdb.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "model.h"
#include "reset.h"

static jmp_buf Fuzz_env;

[[noreturn]] static void fuzz_exit(int) {
    longjmp(Fuzz_env, 1);
}

// Writes the input to a scratch file of this process; returns its name.
static inline const char *fuzz_file(const uint8_t *data, size_t size, const char *ext) {
    static std::string names[4];
    static int next = 0;
    std::string &name = names[next++ % 4];
    name = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vintrel-fuzz-" +
           std::to_string(getpid()) + ext;
    FILE *fp = fopen(name.c_str(), "wb");
    if (!fp) abort();
    if (size) fwrite(data, 1, size, fp);
    fclose(fp);
    return name.c_str();
}

// The first n parts of an input whose parts are separated by lines "%%" (the last part takes
// the rest of the input); parts the input lacks are empty.
static inline std::vector<std::string> fuzz_parts(const uint8_t *data, size_t size, int n) {
    std::string in(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    size_t at = 0;
    while ((int)parts.size() < n - 1) {
        size_t sep = in.find("\n%%\n", at);
        if (sep == std::string::npos) break;
        parts.push_back(in.substr(at, sep + 1 - at));
        at = sep + 4;
    }
    parts.push_back(in.substr(at));
    parts.resize((size_t)n);
    return parts;
}

static inline const char *fuzz_part_file(const std::string &text, const char *ext) {
    return fuzz_file(reinterpret_cast<const uint8_t *>(text.data()), text.size(), ext);
}

// Writes a fixed text to a scratch file (the schema of the targets that need one).
static inline const char *fuzz_text_file(const char *text, const char *ext) {
    std::string s(text);
    return fuzz_file(reinterpret_cast<const uint8_t *>(s.data()), s.size(), ext);
}

// Releases a dataset with its value and set vectors (the programs never do: they exit).
static inline void fuzz_free_data(DATA *d) {
    free_dataset(d);
}

// Resets what one run leaves behind: the error count, the lexer's input, the library's
// tables and settings, and the symbols the run interned.
static inline void fuzz_reset() {
    total_errors = 0;
    lex_close();
    reset_library();
    release_symbols_since_mark();
}

// A schema with every attribute kind, for the targets that read data or rules against one.
static const char *const Fuzz_names = "pos, neg, 'odd class'.\n"
                                      "color: red, green, blue.\n"
                                      "temp: continuous.\n"
                                      "words: set.\n"
                                      "tags: bag.\n"
                                      "id: ignore.\n"
                                      "size: suppressed symbolic.\n";

// Examples of the schema above, for the targets that need a dataset of their own.
static const char *const Fuzz_examples = "red, 1, a b, x x, 7, s1, pos.\n"
                                         "blue, 2.5, b c, y, 8, s2, neg.\n"
                                         "green, 3, c, z, 9, s1, 'odd class'.\n";

// Runs the library once over every reader, the grammar and the learner, so that the symbols
// it interns once and keeps in variables of its own (punctuation, keywords, operators, the
// default nonterminals) exist before the mark; then marks the symbol table.
static inline void fuzz_warm_up() {
    ld_names(fuzz_text_file(Fuzz_names, ".names"));
    DATA *d = ld_data(fuzz_text_file(Fuzz_examples, ".data"));
    if (!d || !ld_grammar("", 1, d)) abort();
    concept_t *c = model(d);
    FILE *fp = fopen(
        fuzz_text_file("pos 1 0 IF color = red temp <= 2 words ~ a .\nneg 1 0 IF .\n.\n", ".hyp"),
        "r");
    if (!fp) abort();
    concept_t *back = ld_concept(fp);
    fclose(fp);
    release_concept(back);
    release_concept(c);
    free_dataset(d);
    total_errors = 0;
    reset_library();
    mark_symbols();
}

// Silences stdout, installs the exit hook and warms the library up; call once at start-up.
// (Run the fuzzer with -close_fd_mask=2 to silence the readers' messages on stderr as well.)
static inline void fuzz_setup() {
    if (!freopen("/dev/null", "w", stdout)) abort();
    Exit_hook = fuzz_exit;
    fuzz_warm_up();
}

#endif
