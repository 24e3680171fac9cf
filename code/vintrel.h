// Shared types of the library: symbols and atoms, example counts, trace levels, conditions,
// rules and concepts, grammar rules, derivation steps, value functions and class orderings.
#ifndef VINTREL_H
#define VINTREL_H

#include <stdint.h>
#include "vector.h"

// An example count or weight; every coverage sum is rounded to single precision.
typedef float ex_count_t;

enum sym_kind_t {
    OTHER = 0,
    MISSING_MARK = 1,
    WILDCARD = 2,
    ATTRIBUTE = 3,
    VALUE = 4,
    OPERATOR = 5,
    NONTERM = 6,
    CLASS = 7
};

// An interned symbol; its address is its identity.
struct symbol_t {
    char *name;
    sym_kind_t kind;
    int32_t index;
};

// A symbol (nom set, num 0) or a number (nom null). Packed to 12 bytes (4-byte aligned), so
// that an example record takes 24 bytes; members are read and written directly, never
// through their address.
struct __attribute__((packed, aligned(4))) atom_t {
    symbol_t *nom;
    float num;
};

enum trace_lev_t { NONE = 0, SUMM = 1, LONG = 2, DBUG = 3, DBG1 = 4 };

enum operator_t { NULLOP = 0, OPEQ = 1, OPNEQ = 2, OPLE = 3, OPGE = 4, OPIN = 5, OPOUT = 6 };

// One element of a form: a nonterminal (nonterm set) or a condition attr op value.
struct gsym_t {
    symbol_t *nonterm;
    int32_t attr_index;
    operator_t op;
    atom_t value;
};

// One derivation step: rule rulex of the sorted grammar applied at form position posn.
struct deriv_step_t {
    int posn;
    int rulex;
};

struct rule_t {
    symbol_t *conseq;
    vec_t *antec; // form: vector of gsym_t
    ex_count_t nposx;
    ex_count_t nnegx;
    vec_t *deriv; // vector of deriv_step_t, or null
};

enum strategy_t { BEST = 0, FIRST = 1 };

struct concept_t {
    strategy_t res;
    atom_t *def; // default class in its nom, or null
    ex_count_t nposx;
    ex_count_t nnegx;
    vec_t *rules; // vector of rule_t, without the default rule
};

struct grule_t {
    symbol_t *lhs;
    int priority;
    vec_t *rhs; // vector of gsym_t
    int user_order;
};

typedef double (*value_f)(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn,
                          ex_count_t p, ex_count_t n);

enum order_t { GIVEN = 0, MDL = 1, INCFREQ = 2, DECFREQ = 3, UNORDERED = 4 };

#endif
