// The attribute schema: the names-file reader, value registration with the misuse report,
// schema inference from examples, class registration, bag member numbering and the writer.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "mdb_names.h"
#include "mdb_declared.h"
#include "error.h"
#include "intern.h"
#include "lex.h"
#include "memory.h"
#include "quivsort.h"
#include "types.h"

vec_t *Names = nullptr;
vec_t *Classes = nullptr;
int N_values = 0;
int Names_defined = 0;

// Keyword symbols of the names file, interned by the first ld_names.
static symbol_t *Continuous_kw, *Symbolic_kw, *Set_kw, *Bag_kw, *Ignore_kw, *Suppressed_kw;

// Symbols already reported as attribute values that also have another role.
static vec_t *Misused = nullptr;
static const int Max_misused = 50;

static const char *sym_kind_name(sym_kind_t k) {
    switch (k) {
    case OTHER:
        return "?undefined?";
    case MISSING_MARK:
        return "missing value marker";
    case WILDCARD:
        return "wildcard";
    case ATTRIBUTE:
        return "attribute";
    case VALUE:
        return "attribute or set value";
    case OPERATOR:
        return "operator";
    case NONTERM:
        return "nonterminal symbol";
    case CLASS:
        return "class";
    }
    return "?undefined?";
}

// ---- value-index trees ----
// AA trees: a node's left child is one level below it, its right child on its level or one
// below, its right grandchild below it. Insertion restores that on the way back up with two
// rotations, so the height stays below 2 log2 n and the recursion is as shallow.

int index_in_tree(symbol_t *sym, symbol_tree_t *tree) {
    while (tree) {
        int c = strcmp(sym->name, tree->cont->name);
        if (c == 0) return tree->index;
        tree = c < 0 ? tree->left : tree->right;
    }
    return -1;
}

// A left child on its parent's level becomes the parent.
static symbol_tree_t *skew(symbol_tree_t *t) {
    symbol_tree_t *l = t->left;
    if (!l || l->level != t->level) return t;
    t->left = l->right;
    l->right = t;
    return l;
}

// Two right steps on one level: the middle node rises a level.
static symbol_tree_t *split(symbol_tree_t *t) {
    symbol_tree_t *r = t->right;
    if (!r || !r->right || r->right->level != t->level) return t;
    t->right = r->left;
    r->left = t;
    r->level++;
    return r;
}

// Inserts node, whose name is not in the tree t yet; returns the new root.
static symbol_tree_t *insert_node(symbol_tree_t *t, symbol_tree_t *node) {
    if (!t) {
        node->left = node->right = nullptr;
        node->level = 1;
        return node;
    }
    if (strcmp(node->cont->name, t->cont->name) < 0)
        t->left = insert_node(t->left, node);
    else
        t->right = insert_node(t->right, node);
    return split(skew(t));
}

static symbol_tree_t *find_node(symbol_t *sym, symbol_tree_t *t) {
    while (t) {
        int c = t->cont == sym ? 0 : strcmp(sym->name, t->cont->name);
        if (c == 0) return t;
        t = c < 0 ? t->left : t->right;
    }
    return nullptr;
}

// Finds sym in the tree at *root, or adds a node (sym, pos); *ins tells which. Returns the
// node.
static symbol_tree_t *tree_node(symbol_t *sym, symbol_tree_t **root, int pos, int *ins) {
    symbol_tree_t *node = find_node(sym, *root);
    *ins = !node;
    if (node) return node;
    node = static_cast<symbol_tree_t *>(safe_calloc(1, sizeof(symbol_tree_t)));
    node->cont = sym;
    node->index = pos;
    *root = insert_node(*root, node);
    return node;
}

symbol_tree_t *update_symbol_tree(symbol_t *sym, symbol_tree_t *tree, int pos, int *ins) {
    tree_node(sym, &tree, pos, ins);
    return tree;
}

void free_symbol_tree(symbol_tree_t *tree) {
    std::vector<symbol_tree_t *> stack;
    if (tree) stack.push_back(tree);
    while (!stack.empty()) {
        symbol_tree_t *t = stack.back();
        stack.pop_back();
        if (t->left) stack.push_back(t->left);
        if (t->right) stack.push_back(t->right);
        safe_free(t);
    }
}

// Writes "*" for an empty tree, else name(left,right); a stack entry is a subtree still to
// write or, when null with a text, punctuation still to write.
void fshow_symbol_tree(FILE *fp, symbol_tree_t *tree) {
    struct item {
        symbol_tree_t *t;
        const char *text;
    };
    std::vector<item> stack{{tree, nullptr}};
    while (!stack.empty()) {
        item it = stack.back();
        stack.pop_back();
        if (it.text) {
            fputs(it.text, fp);
        } else if (!it.t) {
            fputc('*', fp);
        } else {
            fprint_symbol(fp, it.t->cont);
            fputc('(', fp);
            stack.push_back({nullptr, ")"});
            stack.push_back({it.t->right, nullptr});
            stack.push_back({nullptr, ","});
            stack.push_back({it.t->left, nullptr});
        }
    }
}

// ---- schema queries ----

int names_defined() {
    return Names_defined;
}
int n_symbolic_values() {
    return N_values;
}
int n_fields() {
    return Names ? vmax(Names) : 0;
}

static attr_def_t *field(int i) {
    return vref(attr_def_t, Names, i);
}

const char *field_name(int i) {
    return field(i)->name->name;
}
int continuous_field(int i) {
    return field(i)->kind == CONTINUOUS;
}
int symbolic_field(int i) {
    return field(i)->kind == SYMBOL;
}
int set_field(int i) {
    return field(i)->kind == SET;
}
int ignored_field(int i) {
    return field(i)->kind == IGNORE;
}
int suppressed_field(int i) {
    return field(i)->suppressed;
}

int attr_value_index(symbol_t *sym, attr_def_t *adefp) {
    return index_in_tree(sym, adefp->value_index);
}

// ---- registration ----

// The symbol of a number's "%g" text, so that 2.50 and 2.5 are the same value.
static symbol_t *number_symbol(float num) {
    char buf[Format_g_size];
    format_g(buf, (double)num);
    return intern(buf);
}

// A direct-mapped cache of (attribute, value symbol) -> value index in front of the value
// trees: most values met in data are already registered, and the cache answers that without
// the tree's name comparisons. An entry is trusted only if the attribute's values list still
// holds the symbol at that index; anything else goes to the tree.
struct value_slot {
    vec_t *values;
    symbol_t *sym;
    int index;
};
static const size_t Value_cache_size = 1 << 16;
static value_slot *Value_cache = nullptr;

static value_slot *value_slot_of(symbol_t *v, attr_def_t *a) {
    if (!Value_cache)
        Value_cache = static_cast<value_slot *>(safe_calloc(Value_cache_size, sizeof(value_slot)));
    // Symbols interned one after another lie close together (32 bytes or more apart), so the
    // slot follows the symbol's address from an offset drawn from the attribute: the values of
    // one attribute take neighbouring slots, and the cache touches few pages.
    uint64_t h = ((uint64_t)(uintptr_t)v >> 5) +
                 ((uint64_t)(uintptr_t)a->values * 0x9E3779B97F4A7C15ull >> 40);
    return &Value_cache[h & (Value_cache_size - 1)];
}

// The value index of v for a when the cache knows it, else -1.
static int known_value(symbol_t *v, attr_def_t *a) {
    value_slot *s = value_slot_of(v, a);
    bool known = s->values == a->values && s->sym == v && s->index < vmax(a->values) &&
                 vbase<symbol_t *>(a->values)[s->index] == v;
    return known ? s->index : -1;
}

static void remember_value(symbol_t *v, attr_def_t *a, int index) {
    *value_slot_of(v, a) = {a->values, v, index};
}

// Registers v as a value of the attribute a: gives it the value role if it has none, reports
// it once if it already has another role, and lists it among a's values. Returns its value
// index.
static int update_values(symbol_t *v, attr_def_t *a) {
    if (v->kind == OTHER) {
        v->kind = VALUE;
        v->index = N_values++;
    } else if (v->kind != VALUE) {
        if (!Misused) Misused = new_vec(symbol_t *);
        if (!vmem(symbol_t *, Misused, &v)) {
            lex_error("symbol '%s' is used as type 'attribute value' and also as type '%s'",
                      v->name, sym_kind_name(v->kind));
            warning("attribute value '%s' will be ignored in learning", v->name);
            ext_vec(symbol_t *, Misused, &v);
            if (vmax(Misused) > Max_misused) fatal("too many over-used symbols");
        }
    }
    int known = known_value(v, a);
    if (known >= 0) return known;
    int ins;
    symbol_tree_t *node = tree_node(v, &a->value_index, vmax(a->values), &ins);
    if (ins) ext_vec(symbol_t *, a->values, &v);
    remember_value(v, a, node->index);
    return node->index;
}

// An atom with its padding cleared, so that byte-wise comparisons see only symbol and number.
static atom_t clean_atom(symbol_t *nom, float num) {
    atom_t a;
    memset(&a, 0, sizeof a);
    a.nom = nom;
    a.num = num;
    return a;
}

int n_classes() {
    return Classes ? vmax(Classes) : 0;
}

int class_index(const symbol_t *s) {
    if (!s || !Classes || s->index < 0 || s->index >= vmax(Classes)) return -1;
    return vref(atom_t, Classes, s->index)->nom == s ? s->index : -1;
}

symbol_t *class_of_index(int k) {
    if (!Classes || k < 0 || k >= vmax(Classes)) return nullptr;
    return vref(atom_t, Classes, k)->nom;
}

// Why a symbol cannot be a class, or null when it can: an operator word gets its operator's
// role and index back at the grammar's set-up, which would leave a class whose index lies
// outside the class list.
static const char *not_a_class(const symbol_t *s) {
    static const char *const Operator_words[] = {"=", "!=", "<=", ">=", "~", "!~"};
    for (const char *w : Operator_words)
        if (strcmp(s->name, w) == 0) return "an operator";
    return nullptr;
}

// A number label is no class; neither is the missing mark, which would otherwise lose its
// role for every later example of the run. A label that cannot be a class is reported, and
// its example refused (0).
static int update_class(const atom_t *lab) {
    if (!Classes) Classes = new_vec(atom_t);
    if (!lab->nom || lab->nom->kind == MISSING_MARK) return 1;
    // A class already in the list passed not_a_class when it joined.
    int known = class_index(lab->nom);
    if (known >= 0 && vref(atom_t, Classes, known)->num == lab->num) return 1;
    if (const char *why = not_a_class(lab->nom)) {
        lex_error("label '%s' is %s, not a class", lab->nom->name, why);
        return 0;
    }
    atom_t a = clean_atom(lab->nom, lab->num);
    // A class symbol knows its position (above); the scan is for symbols not yet registered.
    symbol_t *s = a.nom;
    if (vmem(atom_t, Classes, &a)) return 1;
    ext_vec(atom_t, Classes, &a);
    s->kind = CLASS;
    s->index = vmax(Classes) - 1;
    check_declared_class(s);
    return 1;
}

// Numbering of repeated bag members: the k-th occurrence (k >= 2) of a member w becomes
// w__k. The distinct members are counted in a balanced search tree whose nodes and counters
// are kept between calls, so that numbering allocates nothing once they are large enough.
static std::vector<symbol_tree_t> Bag_nodes;
static std::vector<int> Bag_counts;
static symbol_tree_t *Bag_root;

static int bag_occurrence(symbol_t *s, int n_distinct) {
    if (!n_distinct) Bag_root = nullptr;
    if (symbol_tree_t *t = find_node(s, Bag_root)) return ++Bag_counts[t->index];
    // Node storage must not move while nodes point at each other: it is sized beforehand.
    symbol_tree_t &node = Bag_nodes[n_distinct];
    node = {s, n_distinct, nullptr, nullptr, 1};
    Bag_root = insert_node(Bag_root, &node);
    Bag_counts[n_distinct] = 1;
    return 1;
}

static void bagify(vec_t *set) {
    int n = vmax(set);
    if ((int)Bag_nodes.size() < n) {
        Bag_nodes.resize(n);
        Bag_counts.resize(n);
    }
    symbol_t **members = vbase<symbol_t *>(set);
    int n_distinct = 0;
    for (int k = 0; k < n; k++) {
        int occ = bag_occurrence(members[k], n_distinct);
        if (occ == 1) {
            n_distinct++;
        } else {
            std::string name = std::string(members[k]->name) + "__" + std::to_string(occ);
            members[k] = intern(name.c_str());
        }
    }
}

static attr_def_t new_attr_def(symbol_t *name, attr_kind_t kind) {
    attr_def_t a;
    a.name = name;
    a.kind = kind;
    a.values = new_vec(symbol_t *);
    a.value_index = nullptr;
    a.isbag = 0;
    a.suppressed = 0;
    return a;
}

static void infer_names(example_t *ex) {
    aval_t *v = vbase<aval_t>(ex->inst);
    for (int i = 0; i < vmax(ex->inst); i++) {
        std::string name = "a" + std::to_string(i + 1);
        attr_def_t a = new_attr_def(intern(name.c_str()), v[i].kind);
        ext_vec(attr_def_t, Names, &a);
    }
}

int quiet_value(int i, symbol_t *v) {
    attr_def_t *a = field(i);
    if (a->kind != SYMBOL || v->kind != VALUE) return 0;
    // The cache is made by the first registration: before it, it is not asked (nor made).
    int k = Value_cache ? known_value(v, a) : -1;
    if (k < 0) k = index_in_tree(v, a->value_index);
    return k >= 0 && !(i < N_declared_limits && k >= Declared_limit[i]);
}

int quiet_label(const symbol_t *s) {
    return !s || s->kind == MISSING_MARK ||
           (class_index(s) >= 0 && vref(atom_t, Classes, s->index)->num == 0);
}

int verify_infer_names(example_t *ex) {
    if (!Names) Names = new_vec(attr_def_t);
    if (vmax(Names) == 0) infer_names(ex);
    int nf = vmax(ex->inst);
    if (nf > vmax(Names)) {
        lex_error("too many fields in example");
        return 0;
    }
    if (nf < vmax(Names)) {
        lex_error("too few fields in example");
        return 0;
    }
    int all_attrib_defined = 1;
    attr_def_t *attrs = vbase<attr_def_t>(Names);
    aval_t *vals = vbase<aval_t>(ex->inst);
    for (int i = 0; i < nf; i++) {
        attr_def_t *a = &attrs[i];
        aval_t *v = &vals[i];
        if (a->kind == IGNORE) continue;
        if (a->kind == MISSING_VALUE) {
            if (v->kind == MISSING_VALUE)
                all_attrib_defined = 0;
            else
                a->kind = v->kind;
        } else if (v->kind == MISSING_VALUE) {
            continue;
        } else if (v->kind != a->kind) {
            lex_error("field %d is wrong type (%d, should be %d)", i, (int)v->kind, (int)a->kind);
        } else if (v->kind == SYMBOL) {
            check_declared_value(i, update_values(v->u.nom, a), v->u.nom);
        } else if (v->kind == SET) {
            if (a->isbag) bagify(v->u.set);
            symbol_t **m = vbase<symbol_t *>(v->u.set);
            for (int k = 0; k < vmax(v->u.set); k++) update_values(m[k], a);
        }
    }
    if (all_attrib_defined) Names_defined = 1;
    return update_class(&ex->lab);
}

// ---- the names file ----

static void intern_keywords() {
    intern_shared_symbols();
    if (Continuous_kw) return;
    Continuous_kw = intern("continuous");
    Symbolic_kw = intern("symbolic");
    Set_kw = intern("set");
    Bag_kw = intern("bag");
    Ignore_kw = intern("ignore");
    Suppressed_kw = intern("suppressed");
}

static void add_class(const atom_t *t) {
    if (!t->nom) {
        lex_error("class %d is not a symbol", vmax(Classes));
        return;
    }
    if (const char *why = not_a_class(t->nom)) {
        lex_error("class '%s' is %s, not a class", t->nom->name, why);
        return;
    }
    atom_t a = clean_atom(t->nom, 0);
    ext_vec(atom_t, Classes, &a);
}

// The class list, starting with the token t: names separated by commas, ended by a period.
// A token in place of a comma is reported and dropped.
static void ld_class_list(atom_t *t) {
    add_class(t);
    for (;;) {
        t = safe_lex();
        if (t->nom == Period) break;
        lex_verify(t, Comma);
        add_class(safe_lex());
    }
    atom_t *cl = vbase<atom_t>(Classes);
    for (int i = 0; i < vmax(Classes); i++) {
        cl[i].nom->kind = CLASS;
        cl[i].nom->index = i;
    }
}

// A value of an explicit value list: a number stands for the symbol of its "%g" text.
static symbol_t *value_symbol(const atom_t *t) {
    return t->nom ? t->nom : number_symbol(t->num);
}

static symbol_t *attr_name(const atom_t *t, int n) {
    symbol_t *name = t->nom;
    if (!name) {
        lex_error("attribute name %d is not a symbol", n);
        name = intern(("a<" + std::to_string(n) + ">").c_str());
    }
    if (name->kind != OTHER) {
        lex_error("attribute %d also used as class or operator name", n);
        name = intern(("a<" + std::string(name->name) + ">").c_str());
    }
    return name;
}

// One attribute definition, starting with its name token t.
static void ld_attr_def(atom_t *t) {
    int n = vmax(Names);
    attr_def_t a = new_attr_def(attr_name(t, n), SYMBOL);
    a.name->kind = ATTRIBUTE;
    a.name->index = n;
    lex_verify(safe_lex(), Colon);
    t = safe_lex();
    if (t->nom == Suppressed_kw) {
        a.suppressed = 1;
        t = safe_lex();
    }
    symbol_t *k = t->nom;
    if (k &&
        (k == Continuous_kw || k == Symbolic_kw || k == Set_kw || k == Bag_kw || k == Ignore_kw)) {
        a.kind = k == Continuous_kw ? CONTINUOUS
                 : k == Symbolic_kw ? SYMBOL
                 : k == Ignore_kw   ? IGNORE
                                    : SET;
        a.isbag = k == Bag_kw;
        lex_verify(safe_lex(), Period);
    } else {
        update_values(value_symbol(t), &a);
        for (;;) {
            t = safe_lex();
            if (t->nom == Period) break;
            lex_verify(t, Comma);
            update_values(value_symbol(safe_lex()), &a);
        }
    }
    ext_vec(attr_def_t, Names, &a);
}

// Before every names file, whether it opens or not: "?" is the missing mark and the schema
// is empty.
static void start_names() {
    intern_keywords();
    Qmark->kind = MISSING_MARK;
    if (Names)
        shorten_vecn(attr_def_t, Names, vmax(Names));
    else
        Names = new_vec(attr_def_t);
    if (Classes)
        shorten_vecn(atom_t, Classes, vmax(Classes));
    else
        Classes = new_vec(atom_t);
    forget_declared_schema();
}

// Reads the open input, named name, to its end and closes it.
static int read_names(const char *name) {
    atom_t *t = lex();
    if (!t) {
        lex_close();
        return 0;
    }
    ld_class_list(t);
    while ((t = lex())) ld_attr_def(t);
    lex_close();
    Names_defined = 1;
    note_declared_schema(name);
    return 1;
}

int ld_names(const char *file) {
    start_names();
    if (!lex_open(file)) {
        warning("can't open names file %s: %s", file, strerror(open_failure_errno()));
        return 0;
    }
    return read_names(file);
}

int ld_names(FILE *fp, const char *name) {
    start_names();
    lex_open_stream(fp, name);
    return read_names(name);
}

void reset_names() {
    if (Names) {
        for (int i = 0; i < vmax(Names); i++) {
            attr_def_t *a = field(i);
            free_vec(a->values);
            free_symbol_tree(a->value_index);
        }
        free_vec(Names);
    }
    if (Classes) free_vec(Classes);
    if (Misused) free_vec(Misused);
    Names = Classes = Misused = nullptr;
    forget_declared_schema();
    N_values = 0;
    Names_defined = 0;
    if (Value_cache) memset(Value_cache, 0, Value_cache_size * sizeof(value_slot));
}

// ---- counting and writing ----

static int cmp_float(const void *x, const void *y) {
    float a = *static_cast<const float *>(x), b = *static_cast<const float *>(y);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Inserts the bit pattern b (not 0) into the open table slot of size slots (a power of two);
// whether it was new.
static int insert_pattern(uint32_t *slot, size_t size, int bits, uint32_t b) {
    size_t h = (size_t)(((uint64_t)b * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    while (slot[h] && slot[h] != b) h = (h + 1) & (size - 1);
    if (slot[h]) return 0;
    slot[h] = b;
    return 1;
}

// The number of different values among n numbers, by a table of their bit patterns (the two
// zeros, equal as numbers, made one); -1 when one of them is a NaN. The table starts small and
// doubles whenever it is half full, so that it stays about twice the number of different
// values (few, in a large dataset, and then the table stays in the cache).
static int n_distinct_numbers(const float *vals, int n) {
    size_t size = 1024;
    int bits = 10;
    uint32_t *slot = static_cast<uint32_t *>(safe_calloc(size, sizeof(uint32_t)));
    int used_zero = 0, diff = 0, in_table = 0; // the pattern 0 marks an empty slot; +0 apart
    for (int k = 0; k < n; k++) {
        if (isnan(vals[k])) {
            diff = -1;
            break;
        }
        uint32_t b;
        float v = vals[k] == 0 ? 0.0f : vals[k];
        memcpy(&b, &v, sizeof b);
        if (b == 0) {
            if (!used_zero) diff++;
            used_zero = 1;
            continue;
        }
        if (!insert_pattern(slot, size, bits, b)) continue;
        diff++;
        if (++in_table * 2 <= (int)size) continue;
        uint32_t *old = slot;
        size_t old_size = size;
        size *= 2;
        bits++;
        slot = static_cast<uint32_t *>(safe_calloc(size, sizeof(uint32_t)));
        for (size_t h = 0; h < old_size; h++)
            if (old[h]) insert_pattern(slot, size, bits, old[h]);
        safe_free(old);
    }
    safe_free(slot);
    return diff;
}

int n_different_field_values(int i, DATA *data) {
    attr_def_t *a = field(i);
    if (a->kind == SYMBOL || a->kind == SET) return vmax(a->values);
    int m = vmax(data);
    float *vals = static_cast<float *>(safe_calloc(m ? m : 1, sizeof(float)));
    int n = 0;
    example_t *ex = vbase<example_t>(data);
    // Only numbers count; a value of another kind kept in a numeric field is not one.
    for (int k = 0; k < m; k++) {
        if (!ex[k].inst || i >= vmax(ex[k].inst)) continue; // an instance without the field
        const aval_t *v = vbase<aval_t>(ex[k].inst) + i;
        if (v->kind == CONTINUOUS) vals[n++] = (float)v->u.num;
    }
    int diff = 0;
    if (n > 0 && (diff = n_distinct_numbers(vals, n)) < 0) {
        // A NaN equals nothing, not even itself: counted as the sorted values meet it.
        qsort(vals, n, sizeof(float), cmp_float);
        diff = 1;
        for (int k = 1; k < n; k++)
            if (vals[k] != vals[k - 1]) diff++;
    }
    safe_free(vals);
    return diff;
}

void print_attr_def(attr_def_t *adefp) {
    fprint_symbol(stdout, adefp->name);
    fputs(":\t", stdout);
    switch (adefp->kind) {
    case CONTINUOUS:
        fputs("continuous.\n", stdout);
        break;
    case SYMBOL: {
        int n = vmax(adefp->values);
        symbol_t **v = vbase<symbol_t *>(adefp->values);
        if (n == 0) {
            fputs("dummy_value1, dummy_value2.\n", stdout);
        } else if (n == 1) {
            fprint_symbol(stdout, v[0]);
            fputs(", dummy_value.\n", stdout);
        } else {
            for (int k = 0; k < n; k++) {
                if (k) fputs(", ", stdout);
                fprint_symbol(stdout, v[k]);
            }
            fputs(".\n", stdout);
        }
        break;
    }
    case SET:
        fputs(adefp->isbag ? "bag.\n" : "set.\n", stdout);
        break;
    case MISSING_VALUE:
        fputs("unknown.\n", stdout);
        break;
    default:
        fputs(" ???\n", stdout);
    }
}

void print_names() {
    if (!Names) {
        fputs("<attributes undefined>", stdout);
        return;
    }
    int nc = Classes ? vmax(Classes) : 0;
    for (int k = 0; k < nc; k++) {
        if (k) fputc(',', stdout);
        fprint_atom(stdout, vref(atom_t, Classes, k));
    }
    if (nc) fputs(".\n", stdout);
    for (int i = 0; i < vmax(Names); i++) print_attr_def(field(i));
}
