// Tests of the refinement operator on the default grammar of the worked schema: the listed
// refinements and generalizations, priorities, start symbols and the derivation invariant.
#include "fixture.h"

// The attribute must already be registered in the schema, because its column index is read from
// the interned symbol.
static gsym_t cond(const char *attr, operator_t op, atom_t value) {
    return {nullptr, intern(attr)->index, op, value};
}
// A nonterminal is marked by attribute index -1 and no operator. The replay check compares both
// fields, so a symbol built here must carry the same neutral values as one taken from a grammar
// rule.
static gsym_t nt(const char *name) {
    return {intern(name), -1, NULLOP, {nullptr, 0}};
}
static atom_t num(float x) {
    return {nullptr, x};
}
static atom_t sym(const char *s) {
    return {intern(s), 0};
}

// Also used after computing generalizations, which land in the same pool. Each line shows a
// number, the form, and its derivation as rule@position steps.
static std::string listing() {
    testing::internal::CaptureStdout();
    print_designated_refinements();
    return testing::internal::GetCapturedStdout();
}

// Replays a derivation on the universe of cl by hand and checks that it gives the form,
// where a wildcard template stands for the same condition with any constant.
static void expect_replays_to(symbol_t *cl, vec_t *deriv, vec_t *form) {
    // For example, 0@0 2@0 3@0 7@0 on the default grammar turns body into body_conds, then cond
    // body_conds, then cond_temp body_conds, then temp<='*' body_conds.
    vec_t *u = new_vec(gsym_t);
    make_the_universe(cl, u);
    std::vector<gsym_t> f(vbase<gsym_t>(u), vbase<gsym_t>(u) + vmax(u));
    for (int s = 0; s < vmax(deriv); s++) {
        deriv_step_t d = *vref(deriv_step_t, deriv, s);
        grule_t *r = vref(grule_t, Grammar, d.rulex);
        // The range check must come first: it stops the replay before the next line indexes a form
        // that an empty rule has made too short.
        ASSERT_LT(d.posn, (int)f.size());
        ASSERT_EQ(f[d.posn].nonterm, r->lhs) << "step " << s;
        // The nonterminal is replaced by the rule's right-hand side. An empty right-hand side only
        // shortens the form, so everything after it moves one place to the left.
        f.erase(f.begin() + d.posn);
        f.insert(f.begin() + d.posn, vbase<gsym_t>(r->rhs), vbase<gsym_t>(r->rhs) + vmax(r->rhs));
    }
    ASSERT_EQ((int)f.size(), vmax(form));
    for (int i = 0; i < vmax(form); i++) {
        const gsym_t *g = vref(gsym_t, form, i);
        EXPECT_EQ(f[i].nonterm, g->nonterm) << i;
        EXPECT_EQ(f[i].attr_index, g->attr_index) << i;
        EXPECT_EQ(f[i].op, g->op) << i;
        // Derivation steps record rules but no constants, so replaying gives temp<='*' where the
        // form may hold temp<=20. Attribute and operator must still agree; only the value
        // comparison is skipped.
        if (!contains_wildcard(&f[i])) {
            EXPECT_EQ(f[i].value.nom, g->value.nom) << i;
            EXPECT_EQ(f[i].value.num, g->value.num) << i;
        }
    }
    free_vec(u);
}

// Provides the worked schema, its default grammar and the universe of class pos, the one-symbol
// form from which derivations start.
class Refinement : public TcwSchema {
  protected:
    void SetUp() override {
        TcwSchema::SetUp();
        load_default();
        // A failed ASSERT inside load_default returns only from that function, so the set-up has
        // to stop here itself before it uses a grammar that did not load.
        if (HasFatalFailure()) return;
        pos = intern("pos");
        universe = new_vec(gsym_t);
        make_the_universe(pos, universe);
    }
    symbol_t *pos = nullptr;
    vec_t *universe = nullptr;
};

// The default rules are numbered 0 for body, 1 and 2 for body_conds (empty, and cond body_conds),
// 3 to 5 for cond, and 6 to 9 for the templates. No expected derivation applies a rule twice;
// otherwise the recursive rule 2 would make the list endless.
TEST_F(Refinement, ElevenRefinementsOfTheUniverse) {
    compute_designated_refinements(universe, nullptr, 0);
    EXPECT_EQ(n_designated_refinements(), 11);
    EXPECT_EQ(listing(), "    0: body_conds\t( 0@0)\n"
                         "    1:\t( 0@0 1@0)\n"
                         "    2: cond body_conds\t( 0@0 2@0)\n"
                         "    3: cond_temp body_conds\t( 0@0 2@0 3@0)\n"
                         "    4: temp<='*' body_conds\t( 0@0 2@0 3@0 7@0)\n"
                         "    5: temp>='*' body_conds\t( 0@0 2@0 3@0 8@0)\n"
                         "    6: cond_color body_conds\t( 0@0 2@0 4@0)\n"
                         "    7: color='*' body_conds\t( 0@0 2@0 4@0 6@0)\n"
                         "    8: cond_words body_conds\t( 0@0 2@0 5@0)\n"
                         "    9: words ~ '*' body_conds\t( 0@0 2@0 5@0 9@0)\n"
                         "   10: cond\t( 0@0 2@0 1@1)\n");
    for (int i = 0; i < n_designated_refinements(); i++)
        expect_replays_to(pos, derivation(i), refinement(i));
    // An empty derivation vector gives the same derivations as an absent one.
    vec_t *empty = new_vec(deriv_step_t);
    std::string absent = listing();
    compute_designated_refinements(universe, empty, 0);
    EXPECT_EQ(listing(), absent);
    // The new steps go into the results, not into the vector passed in.
    EXPECT_EQ(vmax(empty), 0);
}

// Position 0 holds a finished condition, so new steps start at position 1 and are appended to the
// given four. There are ten results rather than eleven because body --> body_conds has already
// been applied. Rule 2 occurs again as 2@1, so its earlier use in the given derivation does not
// block it.
TEST_F(Refinement, TenRefinementsOfTempLe20) {
    vec_t *body = ws::form({cond("temp", OPLE, num(20)), nt("body_conds")});
    vec_t *deriv = ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {7, 0}});
    compute_designated_refinements(body, deriv, 0);
    EXPECT_EQ(listing(), "    0: temp<=20\t( 0@0 2@0 3@0 7@0 1@1)\n"
                         "    1: temp<=20 cond body_conds\t( 0@0 2@0 3@0 7@0 2@1)\n"
                         "    2: temp<=20 cond_temp body_conds\t( 0@0 2@0 3@0 7@0 2@1 3@1)\n"
                         "    3: temp<=20 temp<='*' body_conds\t( 0@0 2@0 3@0 7@0 2@1 3@1 7@1)\n"
                         "    4: temp<=20 temp>='*' body_conds\t( 0@0 2@0 3@0 7@0 2@1 3@1 8@1)\n"
                         "    5: temp<=20 cond_color body_conds\t( 0@0 2@0 3@0 7@0 2@1 4@1)\n"
                         "    6: temp<=20 color='*' body_conds\t( 0@0 2@0 3@0 7@0 2@1 4@1 6@1)\n"
                         "    7: temp<=20 cond_words body_conds\t( 0@0 2@0 3@0 7@0 2@1 5@1)\n"
                         "    8: temp<=20 words ~ '*' body_conds\t( 0@0 2@0 3@0 7@0 2@1 5@1 9@1)\n"
                         "    9: temp<=20 cond\t( 0@0 2@0 3@0 7@0 2@1 1@2)\n");
    for (int i = 0; i < n_designated_refinements(); i++)
        expect_replays_to(pos, derivation(i), refinement(i));
    // The caller's body and derivation are left alone.
    EXPECT_EQ(vmax(body), 2);
    EXPECT_EQ(vmax(deriv), 4);
    // Without a derivation the results carry only the new steps.
    compute_designated_refinements(body, nullptr, 0);
    ASSERT_EQ(n_designated_refinements(), 10);
    // The first result erases body_conds, which is the single step of rule 1 at position 1.
    EXPECT_EQ(vmax(derivation(0)), 1);
    EXPECT_EQ(vref(deriv_step_t, derivation(0), 0)->posn, 1);
    EXPECT_EQ(vref(deriv_step_t, derivation(0), 0)->rulex, 1);
}

// Step 1@1 has already erased the trailing body_conds, so there is nothing left to expand.
TEST_F(Refinement, BodyWithoutNonterminalsHasNone) {
    vec_t *body = ws::form({cond("temp", OPLE, num(20))});
    compute_designated_refinements(body, ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {7, 0}, {1, 1}}), 0);
    EXPECT_EQ(n_designated_refinements(), 0);
    EXPECT_EQ(listing(), "");
}

// Eight lines are expected: one for the body itself and one for each of its seven refinements,
// including those that end in a template and cannot be expanded further.
TEST_F(Refinement, RefiningTraceAtDbg1) {
    vec_t *body = ws::form({cond("color", OPEQ, sym("red")), nt("cond")});
    std::string out = traced(DBG1, [&] { compute_designated_refinements(body, nullptr, 0); });
    EXPECT_EQ(out, "// refining:  color=red cond\n"
                   "// refining:  color=red cond_temp\n"
                   "// refining:  color=red temp<='*'\n"
                   "// refining:  color=red temp>='*'\n"
                   "// refining:  color=red cond_color\n"
                   "// refining:  color=red color='*'\n"
                   "// refining:  color=red cond_words\n"
                   "// refining:  color=red words ~ '*'\n");
}

// The number of exclamation marks before a rule is its priority, and a limit admits rules up to
// and including that value. Limits 0, 1 and 2 therefore give two, three and four refinements.
TEST_F(Refinement, PriorityLimit) {
    std::string err;
    ASSERT_EQ(load_grammar_text("body --> cond_temp.\n"
                                "cond_temp --> temp <= * .\n"
                                "! cond_temp --> temp >= * .\n"
                                "!!cond_temp --> temp = 5.\n",
                                data, &err),
              1)
        << err;
    EXPECT_EQ(Max_priority, 2);
    const char *want[] = {"    0: cond_temp\t( 0@0)\n"
                          "    1: temp<='*'\t( 0@0 1@0)\n",
                          "    0: cond_temp\t( 0@0)\n"
                          "    1: temp<='*'\t( 0@0 1@0)\n"
                          "    2: temp>='*'\t( 0@0 2@0)\n",
                          "    0: cond_temp\t( 0@0)\n"
                          "    1: temp<='*'\t( 0@0 1@0)\n"
                          "    2: temp>='*'\t( 0@0 2@0)\n"
                          "    3: temp=5\t( 0@0 3@0)\n"};
    for (int limit = 0; limit <= Max_priority; limit++) {
        compute_designated_refinements(universe, nullptr, limit);
        EXPECT_EQ(listing(), want[limit]) << limit;
    }
    // Every rule of a nonterminal above the limit: no refinement at all.
    vec_t *body = ws::form({nt("cond_temp")});
    // The limit of 0 shuts out the single rule for cond_temp, which has priority 1.
    ASSERT_EQ(load_grammar_text("body --> cond_temp.\n! cond_temp --> temp >= * .\n", data), 1);
    compute_designated_refinements(body, nullptr, 0);
    EXPECT_EQ(n_designated_refinements(), 0);
}

TEST_F(Refinement, UsedFlagsFollowALargerLaterGrammar) {
    // The first grammar has one rule; the flags must grow with the next, larger grammar.
    ASSERT_EQ(load_grammar_text("body --> temp <= * .\n", data), 1);
    compute_designated_refinements(universe, nullptr, 0);
    EXPECT_EQ(n_designated_refinements(), 1);
    // These four columns join temp, color and words, making seven attributes. The three continuous
    // ones have two templates each and the other four have one each, ten in all.
    make_tcw_schema({{"a1", CONTINUOUS, {}, 0},
                     {"a2", SYMBOL, {"x", "y"}, 0},
                     {"a3", SET, {"w"}, 0},
                     {"a4", CONTINUOUS, {}, 0}});
    data = make_data();
    // No file stands at this path, so the default grammar is built from the schema now in force.
    // That is why the schema and data are replaced first.
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    ASSERT_EQ(vmax(Grammar), 3 + 7 + 10); // 7 cond rules, 10 templates
    compute_designated_refinements(universe, nullptr, 0);
    // body_conds, the empty form, cond body_conds, 7 x (cond_a + its templates), cond.
    EXPECT_EQ(n_designated_refinements(), 3 + 7 + 10 + 1);
    for (int i = 0; i < n_designated_refinements(); i++)
        expect_replays_to(pos, derivation(i), refinement(i));
}

// A class uses body_ followed by its own name as start symbol if the grammar has rules for it;
// other classes start from body.
TEST_F(Refinement, PerClassStartSymbol) {
    symbol_t *neg = intern("neg");
    // The default rules are present beside these two. The new rules take numbers 3 and 4, which
    // moves the temp>= template from 8 to 10.
    ASSERT_EQ(load_grammar_text("body_pos --> cond_temp, body_pos | .\n", data), 1);
    vec_t *u = new_vec(gsym_t);
    make_the_universe(pos, u);
    ASSERT_EQ(vmax(u), 1);
    EXPECT_EQ(vref(gsym_t, u, 0)->nonterm, intern("body_pos"));
    EXPECT_EQ(vref(gsym_t, u, 0)->attr_index, -1);
    EXPECT_EQ(vref(gsym_t, u, 0)->op, NULLOP);
    // The same vector is passed again and still ends with one element, so the call replaces its
    // contents rather than appending.
    make_the_universe(neg, u);
    ASSERT_EQ(vmax(u), 1);
    EXPECT_EQ(vref(gsym_t, u, 0)->nonterm, intern("body"));
    // Generalizations start from the class's own universe.
    vec_t *body = ws::form({cond("temp", OPGE, num(3)), nt("body_pos")});
    vec_t *deriv = ws::deriv_of({{3, 0}, {10, 0}}); // body_pos --> cond_temp,body_pos; >= template
    // Folding the whole body back into body_pos undoes both steps.
    compute_designated_generalizations(pos, body, deriv);
    ASSERT_EQ(n_designated_generalizations(), 1);
    EXPECT_EQ(vmax(generalization(0)), 1);
    EXPECT_EQ(vref(gsym_t, generalization(0), 0)->nonterm, intern("body_pos"));
    // A later grammar without rules for body_pos gives pos the shared start again.
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    make_the_universe(pos, u);
    EXPECT_EQ(vref(gsym_t, u, 0)->nonterm, intern("body"));
}

// Adds a body of two conditions with its full derivation. The steps hold only templates; the
// constants 20 and red exist in the body alone.
class Generalization : public Refinement {
  protected:
    void SetUp() override {
        Refinement::SetUp();
        body = ws::form(
            {cond("temp", OPLE, num(20)), cond("color", OPEQ, sym("red")), nt("body_conds")});
        deriv = ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {7, 0}, {2, 1}, {4, 1}, {6, 1}});
    }
    vec_t *body = nullptr, *deriv = nullptr;
};

// Each step that expands a nullable nonterminal gives one generalization: 0@0 restores body, 2@0
// and 2@1 restore body_conds. Whatever grew from that nonterminal is folded back and its steps are
// dropped. Undoing 2@1 also removes 4@1 and 6@1 but keeps temp<=20 with its constant.
TEST_F(Generalization, ThreeGeneralizationsOfTheWorkedBody) {
    compute_designated_generalizations(pos, body, deriv);
    EXPECT_EQ(n_designated_generalizations(), 3);
    EXPECT_EQ(listing(), "    0: body\t()\n"
                         "    1: body_conds\t( 0@0)\n"
                         "    2: temp<=20 body_conds\t( 0@0 2@0 3@0 7@0)\n");
    for (int i = 0; i < n_designated_generalizations(); i++) {
        expect_replays_to(pos, derivation(i), generalization(i));
        // In these three results the restored nonterminal is the last element, since the folded
        // region reaches the end of the body.
        const gsym_t *g = vref(gsym_t, generalization(i), vmax(generalization(i)) - 1);
        EXPECT_EQ(g->attr_index, -1); // the restored nonterminal is neutral
        EXPECT_EQ(g->op, NULLOP);
    }
    EXPECT_EQ(vmax(body), 3);
    EXPECT_EQ(vmax(deriv), 7);
}

TEST_F(Generalization, TraceAtDbg1) {
    std::string out = traced(DBG1, [&] { compute_designated_generalizations(pos, body, deriv); });
    // The range after "got" excludes its end: [1-3] covers color=red and body_conds. The "delete"
    // form is replayed from rules and shows '*', while the "got" form is the real body with its
    // constants.
    EXPECT_EQ(out, "delete at 0  body; \n"
                   "got [0-3] temp<=20 color=red body_conds; \n"
                   "delete at 0  body_conds;  0@0\n"
                   "got [0-3] temp<=20 color=red body_conds;  0@0\n"
                   "delete at 1  temp<='*' body_conds;  0@0 2@0 3@0 7@0\n"
                   "got [1-3] temp<=20 color=red body_conds;  0@0 2@0 3@0 7@0\n");
}

TEST_F(Generalization, StepsAfterAnEmptiedRegionMove) {
    // a_nt --> (empty) leaves an empty region; the later step at the same position lies
    // after it and moves by one once the region is folded back into a_nt.
    ASSERT_EQ(load_grammar_text("body --> a_nt, b_nt.\n"
                                "a_nt --> temp <= * | .\n"
                                "b_nt --> color = * .\n",
                                data),
              1);
    // Rules: 0 a_nt-->temp<=*, 1 a_nt-->., 2 b_nt-->color=*, 3 body-->a_nt,b_nt.
    vec_t *b = ws::form({cond("color", OPEQ, sym("blue"))});
    // Rule numbers follow the grammar's stored order given above, not the order of the text, so
    // the derivation begins with 3. Neither body nor b_nt can become empty, which leaves a_nt as
    // the one place to generalize.
    vec_t *d = ws::deriv_of({{3, 0}, {1, 0}, {2, 0}});
    compute_designated_generalizations(pos, b, d);
    EXPECT_EQ(listing(), "    0: a_nt color=blue\t( 3@0 2@1)\n");
    expect_replays_to(pos, derivation(0), generalization(0));
}

// Neither body nor cond_temp can derive the empty form here, so no step qualifies for folding
// back.
TEST_F(Generalization, NoNullableStepNoGeneralization) {
    ASSERT_EQ(load_grammar_text("body --> cond_temp.\n", data), 1);
    vec_t *b = ws::form({cond("temp", OPGE, num(1))});
    compute_designated_generalizations(pos, b, ws::deriv_of({{0, 0}, {2, 0}}));
    EXPECT_EQ(n_designated_generalizations(), 0);
}

// Both computations fill one pool, and both sets of accessors read whichever ran last. Results
// must be used or copied before the next call of either kind.
TEST_F(Generalization, SharesThePoolWithRefinements) {
    compute_designated_refinements(universe, nullptr, 0);
    ASSERT_EQ(n_designated_refinements(), 11);
    compute_designated_generalizations(pos, body, deriv);
    ASSERT_EQ(n_designated_refinements(), 3);
    EXPECT_EQ(vref(gsym_t, refinement(0), 0)->nonterm, intern("body"));
    compute_designated_refinements(universe, nullptr, 0);
    EXPECT_EQ(n_designated_generalizations(), 11);
    EXPECT_EQ(vref(gsym_t, generalization(0), 0)->nonterm, intern("body_conds"));
}
