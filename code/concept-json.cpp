// The JSON document of a ruleset, written with nlohmann-json: every name goes through its
// string escaping, so quotes, backslashes and control characters in names read back as they
// were. Compiled into the programs and the extension module; the library has no part in it.
#include "concept-json.h"
#include "concept.h"
#include "error.h"
#include "mdb_names.h"
#include "vector.h"

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

// The hypothesis-file words of the operators, by code.
static const char *const Op_word[7] = {"(null op)", "=", "!=", "<=", ">=", "~", "!~"};

static json condition_json(const gsym_t *g) {
    json j;
    j["attribute"] =
        g->attr_index >= 0 && g->attr_index < n_fields() ? field_name(g->attr_index) : "?";
    j["operator"] = g->op >= 0 && g->op < 7 ? Op_word[g->op] : "(null op)";
    if (g->value.nom)
        j["value"] = g->value.nom->name;
    else
        j["value"] = (double)g->value.num;
    return j;
}

static json head_json(const symbol_t *cl, ex_count_t p, ex_count_t n) {
    json j;
    j["class"] = cl->name;
    j["positives"] = (double)p;
    j["negatives"] = (double)n;
    j["confidence"] = laplace_confidence(p, n);
    return j;
}

std::string concept_json(concept_t *c) {
    json doc;
    doc["strategy"] = c->res == FIRST ? "first" : "best";
    doc["rules"] = json::array();
    for (int i = 0; i < vmax(c->rules); i++) {
        const rule_t *r = vref(rule_t, c->rules, i);
        json rule = head_json(r->conseq, r->nposx, r->nnegx);
        rule["conditions"] = json::array();
        for (int k = 0; k < vmax(r->antec); k++) {
            const gsym_t *g = vref(gsym_t, r->antec, k);
            if (!g->nonterm) rule["conditions"].push_back(condition_json(g));
        }
        doc["rules"].push_back(rule);
    }
    doc["default"] = c->def ? head_json(c->def->nom, c->nposx, c->nnegx) : json(nullptr);
    std::string text;
    try {
        text = doc.dump(2);
    } catch (const json::type_error &) {
        text.clear();
    }
    if (text.empty())
        fatal("the ruleset holds a name that is not UTF-8 text, which JSON cannot hold");
    return text + "\n";
}

#else

std::string concept_json(concept_t *) {
    fatal("built without JSON output (it needs the Debian package nlohmann-json3-dev)");
}

#endif
