// Helpers shared by the unit tests: what a printer writes to a stream, and the small schema
// color (symbolic), length (continuous), words (set-valued) built by hand without the reader.
#ifndef TEST_UTIL_H
#define TEST_UTIL_H

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "intern.h"
#include "mdb_names.h"

// Captures what print(fp) writes to a stream.
template <typename F>
std::string printed(F print) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    print(fp);
    fclose(fp);
    std::string s(buf, len);
    free(buf);
    return s;
}

// Makes Names the schema color, length, words, with no values registered.
inline void make_schema() {
    static const struct {
        const char *name;
        attr_kind_t kind;
    } attrs[] = {{"color", SYMBOL}, {"length", CONTINUOUS}, {"words", SET}};
    Names = new_vec(attr_def_t);
    for (int i = 0; i < 3; i++) {
        attr_def_t a = {};
        a.name = intern(attrs[i].name);
        a.name->kind = ATTRIBUTE;
        a.name->index = i;
        a.kind = attrs[i].kind;
        a.values = new_vec(symbol_t *);
        ext_vec(attr_def_t, Names, &a);
    }
}

#endif
