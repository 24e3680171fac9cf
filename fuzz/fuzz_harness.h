// Shared harness of the fuzz targets: inputs go to a scratch file, standard output to
// /dev/null, and a fatal error or the error limit returns to the harness instead of ending
// the process.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <unistd.h>
#include "error.h"
#include "lex.h"
#include "mdb.h"
#include "mdb_load.h"

static jmp_buf Fuzz_env;

[[noreturn]] static void fuzz_exit(int) {
    longjmp(Fuzz_env, 1);
}

// Silences stdout and installs the exit hook; call once at start-up. (Run the fuzzer with
// -close_fd_mask=2 to silence the readers' messages on stderr as well.)
static inline void fuzz_setup() {
    if (!freopen("/dev/null", "w", stdout)) abort();
    Exit_hook = fuzz_exit;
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

// Resets what one run leaves behind: the error count and the lexer's input.
static inline void fuzz_reset() {
    total_errors = 0;
    lex_close();
}

// A schema with every attribute kind, for the targets that read data or rules against one.
static const char *const Fuzz_names = "pos, neg, 'odd class'.\n"
                                      "color: red, green, blue.\n"
                                      "temp: continuous.\n"
                                      "words: set.\n"
                                      "tags: bag.\n"
                                      "id: ignore.\n"
                                      "size: suppressed symbolic.\n";

#endif
