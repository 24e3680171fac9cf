// The declared schema: the names file's name, the number of classes it lists and, per
// attribute, the number of values of its value list (INT_MAX for an attribute declared by
// kind, whose values are never undeclared).
// Values and classes are registered in order, so a value index (class position) at or beyond
// the declared count is one the names file does not declare.
#include <limits.h>
#include <string>
#include <unordered_set>
#include <vector>
#include "mdb_declared.h"
#include "error.h"
#include "lex.h"
#include "mdb_names.h"

static bool Declared = false;
static std::string Names_file;
static int Declared_classes = 0;
static std::vector<int> Declared_values; // per attribute; INT_MAX: no value list
const int *Declared_limit = nullptr;
int N_declared_limits = 0;
static std::vector<char> Warned_numbers;            // per attribute: the single-value warning given
static std::unordered_set<const symbol_t *> Warned; // symbols already warned about

void note_declared_schema(const char *names_file) {
    forget_declared_schema();
    Declared = true;
    Names_file = names_file;
    Declared_classes = n_classes();
    for (int i = 0; i < n_fields(); i++) {
        int n = vmax(vref(attr_def_t, Names, i)->values);
        Declared_values.push_back(n > 0 ? n : INT_MAX);
    }
    Warned_numbers.assign(Declared_values.size(), 0);
    Declared_limit = Declared_values.data();
    N_declared_limits = (int)Declared_values.size();
}

void forget_declared_schema() {
    Declared = false;
    Names_file.clear();
    Declared_classes = 0;
    Declared_values.clear();
    Declared_limit = nullptr;
    N_declared_limits = 0;
    Warned_numbers.clear();
    Warned.clear();
}

const char *declared_names_file() {
    return Declared ? Names_file.c_str() : nullptr;
}

int n_declared_classes() {
    return Declared ? Declared_classes : 0;
}

void check_declared_class(const symbol_t *s) {
    if (!Declared || !Warned.insert(s).second) return;
    warning("%s:%d: class '%s' is not declared in %s", Input_pos.file, Input_pos.line, s->name,
            Names_file.c_str());
}

// A value that reads wholly as a number, as the data reader turns a number into a symbol.
static bool number_text(const char *name) {
    int ok;
    lex_number_value(name, &ok);
    return ok;
}

void undeclared_value(int i, const symbol_t *v) {
    int declared = Declared_values[i];
    attr_def_t *a = vref(attr_def_t, Names, i);
    if (declared == 1 && number_text(v->name)) {
        if (Warned_numbers[i]) return;
        Warned_numbers[i] = 1;
        warning("%s:%d: attribute %s, declared in %s with the single value '%s', receives the "
                "number %s: is its kind misspelt?",
                Input_pos.file, Input_pos.line, a->name->name, Names_file.c_str(),
                vref(symbol_t *, a->values, 0)[0]->name, v->name);
        return;
    }
    if (!Warned.insert(v).second) return;
    warning("%s:%d: value '%s' of attribute %s is not declared in %s", Input_pos.file,
            Input_pos.line, v->name, a->name->name, Names_file.c_str());
}
