// The rule of each operator on one value, stated once (holds), for the matching of forms
// against instances and for the passes over columns and row marks that must agree with it.
#ifndef MDB_HOLDS_H
#define MDB_HOLDS_H

#include <assert.h>
#include <stddef.h>
#include <string.h>
#include <type_traits>
#include "mdb.h"
#include "mdb_cols.h"

inline int contains_symbol(symbol_t *sym, vec_t *set) {
    symbol_t **m = vbase<symbol_t *>(set);
    for (int i = 0, n = vmax(set); i < n; i++)
        if (m[i] == sym) return 1;
    return 0;
}

// A condition made ready to be tested on many values: its constant as each kind of value
// compares with it.
struct test_t {
    symbol_t *sym;  // the symbol (null for a number condition)
    double num;     // the number, widened from the condition's single-precision constant
    int eq_missing; // the condition is "= ?", the one a missing value passes
};

inline test_t test_of(const gsym_t *g) {
    test_t c;
    c.sym = g->value.nom;
    c.num = (double)g->value.num;
    c.eq_missing = g->op == OPEQ && c.sym && c.sym->kind == MISSING_MARK;
    return c;
}

// A kind on which equality and inequality hold whatever the condition's constant: one that is
// neither missing nor a symbol nor a number, and not the mark of an absent field.
inline int any_kind(int k) {
    return ((unsigned)k > (unsigned)CONTINUOUS) & (k != NO_FIELD);
}

// The rule of each operator, stated once: whether a condition with operator OP holds on the
// value v of its attribute. A value the instance does not have (NO_FIELD) fails every
// condition and a missing value every one but "= ?"; an order test holds only on a number and
// a set test only on a set. The value's field is read as both a symbol and a number, and each
// reading counts only where the value's kind is that one, so that the tests other than the
// set tests need no branch on the value.
template <int OP>
inline int holds(const test_t &c, const aval_t *v) {
    // The kind is read as an int: NO_FIELD lies outside the values of attr_kind_t.
    const char *bytes = reinterpret_cast<const char *>(v);
    int k;
    symbol_t *nom;
    double num;
    memcpy(&k, bytes + offsetof(aval_t, kind), sizeof k);
    memcpy(&nom, bytes + offsetof(aval_t, u), sizeof nom);
    memcpy(&num, bytes + offsetof(aval_t, u), sizeof num);
    int is_sym = k == SYMBOL, is_num = k == CONTINUOUS;
    if constexpr (OP == OPEQ)
        return (is_sym & (nom == c.sym)) | (is_num & (num == c.num)) |
               ((k == MISSING_VALUE) & c.eq_missing) | any_kind(k);
    else if constexpr (OP == OPNEQ)
        return (is_sym & (nom != c.sym)) | (is_num & !(num == c.num)) | any_kind(k);
    else if constexpr (OP == OPLE)
        return is_num & !(num > c.num);
    else if constexpr (OP == OPGE)
        return is_num & !(num < c.num);
    else if constexpr (OP == OPIN)
        return k == SET && contains_symbol(c.sym, v->u.set);
    else if constexpr (OP == OPOUT)
        return k == SET && !contains_symbol(c.sym, v->u.set);
    else
        return 0; // no operator
}

// Calls f with the operator op as a compile-time constant (std::integral_constant), so that
// the loops f runs are made once per operator.
template <typename F>
inline int by_operator(int op, F f) {
    switch (op) {
    case OPEQ:
        return f(std::integral_constant<int, OPEQ>());
    case OPNEQ:
        return f(std::integral_constant<int, OPNEQ>());
    case OPLE:
        return f(std::integral_constant<int, OPLE>());
    case OPGE:
        return f(std::integral_constant<int, OPGE>());
    case OPIN:
        return f(std::integral_constant<int, OPIN>());
    case OPOUT:
        return f(std::integral_constant<int, OPOUT>());
    default:
        assert(!"form_covers: bad operator");
        return f(std::integral_constant<int, NULLOP>());
    }
}

#endif
