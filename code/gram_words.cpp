// The data's words against the grammar. A symbol has one role: a word of the data that the
// grammar also uses as a nonterminal (a text holding the word body, the start symbol) has
// the nonterminal's role, and no condition is ever formed with it.
#include <unordered_set>
#include "gram_words.h"
#include "error.h"
#include "mdb_names.h"

int warn_nonterminal_values() {
    std::unordered_set<const symbol_t *> warned;
    for (int i = 0; i < n_fields(); i++) {
        attr_def_t *a = vref(attr_def_t, Names, i);
        if (!a->values) continue;
        symbol_t **v = vbase<symbol_t *>(a->values);
        for (int k = 0; k < vmax(a->values); k++)
            if (v[k]->kind == NONTERM && warned.insert(v[k]).second)
                warning("attribute value '%s' is a nonterminal of the grammar and will be "
                        "ignored in learning",
                        v[k]->name);
    }
    return (int)warned.size();
}
