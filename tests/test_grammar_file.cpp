// Tests of the grammar file reader and printer: rule syntax, priority marks, the error
// recoveries, and printed grammars that read back as the same rules.
#include <string.h>
#include "fixture.h"

class GrammarFile : public TcwSchema {
  protected:
    // The base set-up must come first, because load_default completes its grammar from the schema.
    // The tests below that call the reader directly rely on the symbol roles this load leaves
    // behind.
    void SetUp() override {
        TcwSchema::SetUp();
        load_default(); // symbol set-up
    }
};

// The search restarts at the front after each replacement, so from must not be empty and to must
// not contain from; otherwise the loop would not end.
static std::string replace_all(std::string s, const std::string &from, const std::string &to) {
    for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
    return s;
}

// Reads the text with ld_rule alone (no completion); returns the rules as printed and,
// through err, the diagnostics with the file name shown as F.
static std::string read_rules(const std::string &text, std::string *err) {
    std::string path = write_temp(text);
    // grammar_text prints the global table, so a fresh one takes its place for the read, and the
    // loaded grammar is put back once the text has been taken.
    vec_t *saved = Grammar;
    Grammar = new_vec(grule_t);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(lex_open(path.c_str()), 1);
    testing::internal::CaptureStderr();
    while (atom_t *tok = lex()) ld_rule(tok, Grammar);
    lex_close();
    *err = replace_all(testing::internal::GetCapturedStderr(), path, "F");
    std::string out = grammar_text();
    Grammar = saved;
    unlink(path.c_str());
    return out;
}

TEST_F(GrammarFile, RuleSyntaxAndRecoveries) {
    // Undefined names such as b_nt do no harm here, because completion does not run. A number on
    // the right-hand side is dropped alone, so "a_nt --> 5." leaves an empty rule. A number,
    // attribute or value on the left loses the whole rule with its alternatives, and reading
    // resumes after its period, as d_nt shows.
    const struct {
        const char *text, *rules, *err;
    } cases[] = {
        {"a_nt --> b_nt, temp <= '*' | color = red, words ~ cheap | .\n",
         "a_nt --> b_nt,temp<='*'.\na_nt --> color=red,words ~ cheap.\na_nt --> .\n", ""},
        {"% a comment\na_nt --> temp >= -2.5, color != '*'.\n", "a_nt --> temp>=-2.5,color!='*'.\n",
         ""},
        {"a_nt --> color = ?.\n", "a_nt --> color=?.\n", ""},
        {"a_nt --> 5.\n", "a_nt --> .\n", "F:1: illegal grammar symbol 5 ignored\n"},
        {"a_nt --> 5 | b_nt, 2.5, c_nt.\n", "a_nt --> .\na_nt --> b_nt,c_nt.\n",
         "F:1: illegal grammar symbol 5 ignored\nF:1: illegal grammar symbol 2.5 ignored\n"},
        // The offending token takes the operator's place; "<=*" is one token.
        {"a_nt --> color red blue.\n", "a_nt --> color=blue.\n",
         "F:1: expected an operator -- supplying '='\n"},
        {"a_nt --> temp <=* 5.\n", "a_nt --> temp=5.\n",
         "F:1: expected an operator -- supplying '='\n"},
        // "|" right after "-->" is a nonterminal reference, not an empty alternative.
        {"a_nt --> | .\n", "a_nt --> '|'.\n", ""},
        {"a_nt b_nt.\n", "a_nt --> .\n", "F:1: expected the token '-->' but saw 'b_nt'\n"},
        {"a_nt --> b_nt c_nt\n", "a_nt --> b_nt.\n",
         "F:1: expected the token '.' but saw 'c_nt'\n"},
        {"a_nt --> b_nt,\n c_nt", "a_nt --> b_nt,c_nt.\n", "F:2: premature end of file\n"},
        {"5 --> b_nt | c_nt.\nd_nt --> .\n", "d_nt --> .\n",
         "F:1: syntax error: grammar rule starts with the number 5\n"},
        {"temp --> b_nt.\nd_nt --> temp <= 1.\n", "d_nt --> temp<=1.\n",
         "F:1: symbol 'temp' from grammar file is used elsewhere\n"
         "warning: rules for grammar symbol 'temp' will be ignored\n"},
        {"red --> b_nt | c_nt.\n", "",
         "F:1: symbol 'red' from grammar file is used elsewhere\n"
         "warning: rules for grammar symbol 'red' will be ignored\n"},
    };
    for (const auto &c : cases) {
        std::string err;
        EXPECT_EQ(read_rules(c.text, &err), c.rules) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

TEST_F(GrammarFile, RuleRecordsHoldNeutralNonterminalsAndAtoms) {
    std::string err;
    std::string path = write_temp("!! a_nt --> b_nt, temp <= 3.5, color = red.\n");
    vec_t *saved = Grammar;
    Grammar = new_vec(grule_t);
    ASSERT_EQ(lex_open(path.c_str()), 1);
    while (atom_t *tok = lex()) ld_rule(tok, Grammar);
    lex_close();
    unlink(path.c_str());
    ASSERT_EQ(vmax(Grammar), 1);
    grule_t *r = vref(grule_t, Grammar, 0);
    EXPECT_EQ(r->lhs, intern("a_nt"));
    EXPECT_EQ(r->lhs->kind, NONTERM);
    EXPECT_EQ(r->priority, 2);
    ASSERT_EQ(vmax(r->rhs), 3);
    // The fields are nonterminal, attribute index, operator and value. A condition fills one half
    // of its value: the number 3.5 with a null atom, or the atom red with the number 0. 3.5 is
    // exact in binary, so it can be compared for equality.
    gsym_t want[3] = {{intern("b_nt"), -1, NULLOP, {nullptr, 0}},
                      {nullptr, 0, OPLE, {nullptr, 3.5f}},
                      {nullptr, 1, OPEQ, {intern("red"), 0}}};
    for (int i = 0; i < 3; i++) {
        const gsym_t *g = vref(gsym_t, r->rhs, i);
        EXPECT_EQ(g->nonterm, want[i].nonterm) << i;
        EXPECT_EQ(g->attr_index, want[i].attr_index) << i;
        EXPECT_EQ(g->op, want[i].op) << i;
        EXPECT_EQ(g->value.nom, want[i].value.nom) << i;
        EXPECT_EQ(g->value.num, want[i].value.num) << i;
    }
    // A reference is not made a nonterminal by being read.
    EXPECT_EQ(intern("b_nt")->kind, OTHER);
    Grammar = saved;
}

TEST_F(GrammarFile, PriorityMarks) {
    std::string err;
    // Marks before a rule apply to all its alternatives, so both body_conds rules get priority 2.
    // The lexer reads != as a single token, not as a mark and an equals sign, so it is taken for
    // the rule's name and refused.
    ASSERT_EQ(load_grammar_text("!! body_conds --> cond, body_conds | .\n"
                                "!= --> cond.\n"
                                "!!! temp --> cond.\n",
                                data, &err),
              1);
    // The temporary path is known here only from the messages, so it is cut from the first one, up
    // to its colon.
    std::string path_free = replace_all(err, err.substr(0, err.find(':')), "F");
    EXPECT_EQ(path_free, "F:2: symbol '!=' from grammar file is used elsewhere\n"
                         "warning: rules for grammar symbol '!=' will be ignored\n"
                         "F:3: symbol 'temp' from grammar file is used elsewhere\n"
                         "warning: rules for grammar symbol 'temp' will be ignored\n");
    // The dropped rule's three marks still count.
    EXPECT_EQ(Max_priority, 3);
    std::string g = grammar_text();
    EXPECT_NE(g.find("!!body_conds --> cond,body_conds.\n!!body_conds --> .\n"), std::string::npos)
        << g;
    // The next load starts again from no marks.
    ASSERT_EQ(load_grammar_text("body --> cond.\n", data), 1);
    EXPECT_EQ(Max_priority, 0);
}

TEST_F(GrammarFile, BodyOfExactlyOneCondition) {
    // body is defined without body_conds, so completion adds the rules for cond and those below it
    // but none for body_conds.
    ASSERT_EQ(load_grammar_text("body --> cond.\n", data), 1);
    EXPECT_EQ(grammar_text(), "body --> cond.\n" + Tcw_cond_rules);
}

static void expect_same_rules(vec_t *a, vec_t *b) {
    ASSERT_EQ(vmax(a), vmax(b));
    for (int r = 0; r < vmax(a); r++) {
        grule_t *x = vref(grule_t, a, r), *y = vref(grule_t, b, r);
        EXPECT_EQ(x->lhs, y->lhs) << r;
        EXPECT_EQ(x->priority, y->priority) << r;
        EXPECT_EQ(x->user_order, y->user_order) << r;
        ASSERT_EQ(vmax(x->rhs), vmax(y->rhs)) << r;
        // Comparing raw bytes works for names because an interned symbol keeps one address across
        // both loads.
        EXPECT_EQ(memcmp(x->rhs->space, y->rhs->space, sizeof(gsym_t) * vmax(x->rhs)), 0) << r;
    }
}

// Loads the grammar, prints it, loads the printed text and expects the same table.
static void expect_reads_back(const char *file, DATA *data) {
    ASSERT_EQ(ld_grammar(file, 1, data), 1);
    std::string printed = grammar_text();
    // The next load replaces the table, so the first is copied here. Each copied rule also gets
    // its own rhs vector, as copying the record alone would share the pointer.
    vec_t *first = new_vec(grule_t);
    for (int r = 0; r < vmax(Grammar); r++) {
        grule_t g = *vref(grule_t, Grammar, r);
        g.rhs = new_vec(gsym_t);
        copy_vec(gsym_t, g.rhs, vref(grule_t, Grammar, r)->rhs);
        // In the default grammar row 4, cond --> cond_color, was created as rule 6; read back from
        // the sorted text it is rule 4.
        g.user_order = r; // printed rules come back in table order
        ext_vec(grule_t, first, &g);
    }
    int max_priority = Max_priority, eff = N_eff_terms;
    std::string err;
    ASSERT_EQ(load_grammar_text(printed, data, &err), 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(grammar_text(), printed);
    expect_same_rules(first, Grammar);
    EXPECT_EQ(Max_priority, max_priority);
    EXPECT_EQ(N_eff_terms, eff);
}

TEST_F(GrammarFile, PrintedGrammarReadsBack) {
    expect_reads_back("/nonexistent/gr_none.gram", data);
    Eq_negations = Set_negations = 1;
    // With both flags on, the printed text also holds != and !~ templates, which must survive the
    // round trip without being added a second time.
    expect_reads_back("/nonexistent/gr_none.gram", data);
    expect_reads_back(TEST_DATA_DIR "/gr_mixed.gram", data);
}
