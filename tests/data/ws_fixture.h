// Hand-made schemas, classes and examples for the tests of views, classification and the
// condition searches, built without the file readers.
#ifndef WS_FIXTURE_H
#define WS_FIXTURE_H

#include <initializer_list>
#include <utility>
#include "mdb.h"
#include "mdb_names.h"
#include "intern.h"
#include "vector.h"

namespace ws {

// Makes Classes the given class list, in order.
inline void set_classes(std::initializer_list<const char *> names) {
    if (!Classes) Classes = new_vec(atom_t);
    Classes->max = 0;
    int k = 0;
    for (const char *nm : names) {
        atom_t a = {intern(nm), 0};
        a.nom->kind = CLASS;
        a.nom->index = k++;
        ext_vec(atom_t, Classes, &a);
    }
}

// Adds one more class at the end of Classes (a class first met in a later file).
inline symbol_t *add_class(const char *nm) {
    atom_t a = {intern(nm), 0};
    a.nom->kind = CLASS;
    a.nom->index = vmax(Classes);
    ext_vec(atom_t, Classes, &a);
    return a.nom;
}

inline symbol_t *cls(const char *nm) {
    return intern(nm);
}

// Makes Names the given attributes, in order.
inline void set_schema(std::initializer_list<std::pair<const char *, attr_kind_t>> attrs) {
    if (!Names) Names = new_vec(attr_def_t);
    Names->max = 0;
    int k = 0;
    for (auto &a : attrs) {
        attr_def_t d = {};
        d.name = intern(a.first);
        d.name->kind = ATTRIBUTE;
        d.name->index = k++;
        d.kind = a.second;
        d.values = new_vec(symbol_t *);
        ext_vec(attr_def_t, Names, &d);
    }
    Names_defined = 1;
}

// A value symbol: registered with the next value index the first time.
inline symbol_t *val(const char *nm) {
    symbol_t *s = intern(nm);
    if (s->kind == OTHER) {
        s->kind = VALUE;
        s->index = N_values++;
    }
    return s;
}

inline aval_t num(double x) {
    aval_t v = {};
    v.kind = CONTINUOUS;
    v.u.num = x;
    return v;
}

inline aval_t sym(const char *nm) {
    aval_t v = {};
    v.kind = SYMBOL;
    v.u.nom = val(nm);
    return v;
}

inline aval_t set(std::initializer_list<const char *> words) {
    aval_t v = {};
    v.kind = SET;
    v.u.set = new_vec(symbol_t *);
    for (const char *w : words) {
        symbol_t *s = val(w);
        ext_vec(symbol_t *, v.u.set, &s);
    }
    return v;
}

inline aval_t missing() {
    return aval_t{};
}

inline example_t example(std::initializer_list<aval_t> values, const char *cl, float wt = 1) {
    example_t e = {};
    e.inst = new_vec(aval_t);
    for (const aval_t &v : values) ext_vec(aval_t, e.inst, &v);
    e.lab.nom = intern(cl);
    e.wt = wt;
    return e;
}

inline DATA *dataset(std::initializer_list<example_t> exs) {
    DATA *d = new_vec(example_t);
    for (const example_t &e : exs) ext_vec(example_t, d, &e);
    return d;
}

inline void add(DATA *d, const example_t &e) {
    ext_vec(example_t, d, &e);
}

inline example_t &at(DATA *d, int i) {
    return *vref(example_t, d, i);
}

// The condition attr op value; a symbol value for symbolic and set attributes.
inline gsym_t cond(int attr, operator_t op, symbol_t *s, float x = 0) {
    gsym_t g = {};
    g.attr_index = attr;
    g.op = op;
    g.value.nom = s;
    g.value.num = x;
    return g;
}

inline vec_t *form(std::initializer_list<gsym_t> conds) {
    vec_t *f = new_vec(gsym_t);
    for (const gsym_t &g : conds) ext_vec(gsym_t, f, &g);
    return f;
}

} // namespace ws

#endif
