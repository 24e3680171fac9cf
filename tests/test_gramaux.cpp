// Tests of grammar completion and indexing: the default grammar of the worked schema, the
// negation settings, suppressed and ignored attributes, partial grammar files and failures.
#include "fixture.h"

using Completion = TcwSchema;

TEST_F(Completion, DefaultGrammarOfTheWorkedSchema) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // is_default: silent
    EXPECT_EQ(grammar_text(), Default_tcw_grammar);
    // Completion defines a condition nonterminal right after the rule that first refers to it, and
    // user_order keeps that creation sequence through the sort. cond --> cond_temp is created as 3
    // and its two templates as 4 and 5, then cond --> cond_color as 6 and its template as 7.
    // Sorting by name puts that last one in row 6, ahead of the temp templates.
    const int user_order[] = {0, 1, 2, 3, 6, 8, 7, 4, 5, 9};
    ASSERT_EQ(vmax(Grammar), 10);
    for (int r = 0; r < 10; r++) {
        EXPECT_EQ(vref(grule_t, Grammar, r)->user_order, user_order[r]) << r;
        EXPECT_EQ(vref(grule_t, Grammar, r)->priority, 0);
    }
    // Row ranges are half open, so hi of one nonterminal is lo of the next: cond owns rows 3, 4
    // and 5. body derives the empty string without an empty rule of its own, because body_conds
    // has one.
    EXPECT_EQ(indices_text(), "nonterm 0: body (lo 0 hi 1 derives_e t)\n"
                              "nonterm 1: body_conds (lo 1 hi 3 derives_e t)\n"
                              "nonterm 2: cond (lo 3 hi 6 derives_e f)\n"
                              "nonterm 3: cond_color (lo 6 hi 7 derives_e f)\n"
                              "nonterm 4: cond_temp (lo 7 hi 9 derives_e f)\n"
                              "nonterm 5: cond_words (lo 9 hi 10 derives_e f)\n");
    // 3 colors + 2 templates x 3 distinct temps + 2 words.
    EXPECT_EQ(N_eff_terms, 3 + 2 * 3 + 2);
    EXPECT_EQ(N_suppressed_terms, 0);
    EXPECT_EQ(Max_priority, 0);
    // Nonterminal occurrences carry neutral fields; templates carry the wildcard atom.
    const gsym_t *nt = vref(gsym_t, vref(grule_t, Grammar, 2)->rhs, 1);
    EXPECT_EQ(nt->attr_index, -1);
    EXPECT_EQ(nt->op, NULLOP);
    EXPECT_EQ(nt->value.nom, nullptr);
    const gsym_t *t = vref(gsym_t, vref(grule_t, Grammar, 7)->rhs, 0);
    EXPECT_EQ(t->nonterm, nullptr);
    EXPECT_EQ(t->attr_index, 0);
    EXPECT_EQ(t->op, OPLE);
    EXPECT_EQ(t->value.nom, intern("*"));
    EXPECT_EQ(t->value.num, 0.0f);
    EXPECT_TRUE(contains_wildcard(t));
}

// The same missing path with the second argument 0: the load now warns, yet still succeeds with
// the default rules.
TEST_F(Completion, MissingUserFileWarnsAndUsesDefaults) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 0, data), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: can't open grammar file /nonexistent/gr_none.gram--using defaults\n");
    EXPECT_EQ(grammar_text(), Default_tcw_grammar);
}

struct negation_case {
    int eq, set;
    const char *cond_color, *cond_words;
    int eff;
};

TEST_F(Completion, NegationSettingsAddTemplatesAfterThePositiveOnes) {
    // The sums in the last field run in the order color, negated color, temp, words, negated
    // words. With both flags on that is 3 + 3 + 6 + 2 + 2 = 16, as a negated template counts as
    // many terms as its positive one.
    const negation_case cases[] = {
        {1, 0, "cond_color --> color='*'.\ncond_color --> color!='*'.\n",
         "cond_words --> words ~ '*'.\n", 3 + 3 + 6 + 2},
        {0, 1, "cond_color --> color='*'.\n",
         "cond_words --> words ~ '*'.\ncond_words --> words !~ '*'.\n", 3 + 6 + 2 + 2},
        {1, 1, "cond_color --> color='*'.\ncond_color --> color!='*'.\n",
         "cond_words --> words ~ '*'.\ncond_words --> words !~ '*'.\n", 3 + 3 + 6 + 2 + 2},
    };
    for (const negation_case &c : cases) {
        // The flags act while the grammar is completed, so they must be set before the load.
        Eq_negations = c.eq;
        Set_negations = c.set;
        ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
        std::string want = std::string("body --> body_conds.\n"
                                       "body_conds --> .\n"
                                       "body_conds --> cond,body_conds.\n"
                                       "cond --> cond_temp.\n"
                                       "cond --> cond_color.\n"
                                       "cond --> cond_words.\n") +
                           c.cond_color +
                           "cond_temp --> temp<='*'.\n"
                           "cond_temp --> temp>='*'.\n" +
                           c.cond_words;
        EXPECT_EQ(grammar_text(), want) << c.eq << c.set;
        EXPECT_EQ(N_eff_terms, c.eff) << c.eq << c.set;
    }
}

// With two values, size!='small' would say the same as size='large', so a negated template would
// add nothing.
TEST_F(Completion, TwoValuedSymbolGetsNoNegation) {
    make_tcw_schema({{"size", SYMBOL, {"small", "large"}, 0}});
    Eq_negations = 1;
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    std::string g = grammar_text();
    // The match runs on into cond_temp, the next name in byte order, which shows that no second
    // cond_size rule follows the positive one.
    EXPECT_NE(g.find("cond_size --> size='*'.\ncond_temp"), std::string::npos) << g;
    EXPECT_EQ(g.find("size!="), std::string::npos) << g;
}

TEST_F(Completion, SuppressedAndIgnoredAttributes) {
    // secret: 3 distinct numbers x 2; flag: 2 values x 1; shade: 3 values x 2 with Eq_negations
    make_tcw_schema({{"secret", CONTINUOUS, {}, 1},
                     {"flag", SYMBOL, {"up", "down"}, 1},
                     {"shade", SYMBOL, {"light", "mid", "dark"}, 1},
                     {"id", IGNORE, {}, 0}});
    data = make_data();
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    // Suppressed attributes get no rules, so the printed grammar is the plain default, yet their
    // terms are counted. N_eff_terms includes them: 11 for color, temp and words plus 11
    // suppressed gives 22.
    EXPECT_EQ(grammar_text(), Default_tcw_grammar);
    EXPECT_EQ(N_suppressed_terms, 6 + 2 + 3);
    EXPECT_EQ(N_eff_terms, 11 + 6 + 2 + 3);
    Eq_negations = 1;
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    // Of the three, shade alone doubles: secret is numeric and flag has two values, so neither
    // gains a negation. The total of 14, not 25, also shows that the count starts afresh with the
    // second load.
    EXPECT_EQ(N_suppressed_terms, 6 + 2 + 6);
}

// Suppression keeps an attribute out of the generated cond rules, but a direct reference to
// cond_secret still has its templates made. Since body is given and does not refer to cond, the
// other attributes get no rules.
TEST_F(Completion, SuppressedAttributeNamedInTheFileGetsItsTemplates) {
    make_tcw_schema({{"secret", CONTINUOUS, {}, 1}});
    data = make_data();
    ASSERT_EQ(load_grammar_text("body --> cond_secret, body.\nbody --> .\n", data), 1);
    EXPECT_EQ(grammar_text(), "body --> cond_secret,body.\n"
                              "body --> .\n"
                              "cond_secret --> secret<='*'.\n"
                              "cond_secret --> secret>='*'.\n");
    EXPECT_EQ(N_suppressed_terms, 0); // define_cond never ran
    EXPECT_EQ(N_eff_terms, 6);
}

// With one suppressed and one ignored attribute, cond would have no alternatives. The load reports
// this by returning 0, unlike the fatal errors tested further down, which end the process.
TEST_F(Completion, NoUsableAttributeFailsWithTwoWarnings) {
    ws::set_schema({{"secret", CONTINUOUS, {}, 1}, {"id", IGNORE, {}, 0}});
    ws::set_classes({"pos", "neg"});
    data = make_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 0);
    const char *w = "warning: cannot complete grammar: no non-ignored, non-suppressed attributes\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(w) + w + "error: grammar is incomplete\n");
}

// A nonterminal without rules can be completed when its name is cond_ followed by an attribute.
// The second case fails because this schema has no size, the third because red is a value of color
// and not an attribute.
TEST_F(Completion, UndefinedNonterminals) {
    const struct {
        const char *text, *err;
    } cases[] = {
        {"body --> foo.\n", "error: undefined nonterminal foo\n"},
        {"body --> cond_size.\n",
         "error: undefined nonterminal cond_size (size not an attribute)\n"},
        {"body --> cond_red.\n", "error: undefined nonterminal cond_red (red not an attribute)\n"},
    };
    for (const auto &c : cases) {
        std::string err;
        EXPECT_EQ(load_grammar_text(c.text, data, &err), 0) << c.text;
        EXPECT_EQ(err, std::string(c.err) + "error: grammar is incomplete\n") << c.text;
    }
}

TEST_F(Completion, FileDefinesCondColor) {
    ASSERT_EQ(load_grammar_text("cond_color --> color = red | color = blue.\n", data), 1);
    EXPECT_EQ(grammar_text(), "body --> body_conds.\n"
                              "body_conds --> .\n"
                              "body_conds --> cond,body_conds.\n"
                              "cond --> cond_temp.\n"
                              "cond --> cond_color.\n"
                              "cond --> cond_words.\n"
                              "cond_color --> color=red.\n"
                              "cond_color --> color=blue.\n"
                              "cond_temp --> temp<='*'.\n"
                              "cond_temp --> temp>='*'.\n"
                              "cond_words --> words ~ '*'.\n");
    EXPECT_EQ(N_eff_terms, 2 + 6 + 2); // two fixed conditions count one each
}

// Completion supplies body because it is missing, and cond_temp because body_conds refers to it.
// No rule reaches cond, cond_color or cond_words, so they are not created.
TEST_F(Completion, FileDefinesOnlyBodyConds) {
    ASSERT_EQ(load_grammar_text("body_conds --> cond_temp, body_conds | .\n", data), 1);
    EXPECT_EQ(grammar_text(), "body --> body_conds.\n"
                              "body_conds --> cond_temp,body_conds.\n"
                              "body_conds --> .\n"
                              "cond_temp --> temp<='*'.\n"
                              "cond_temp --> temp>='*'.\n");
    EXPECT_EQ(indices_text(), "nonterm 0: body (lo 0 hi 1 derives_e t)\n"
                              "nonterm 1: body_conds (lo 1 hi 3 derives_e t)\n"
                              "nonterm 2: cond_temp (lo 3 hi 5 derives_e f)\n");
}

// Suppressed terms are counted while cond is generated. A file that defines cond skips that step,
// so secret adds nothing and the one fixed condition gives a total of 1.
TEST_F(Completion, FileDefinesCondSoSuppressedAttributesCountNothing) {
    make_tcw_schema({{"secret", CONTINUOUS, {}, 1}});
    data = make_data();
    ASSERT_EQ(load_grammar_text("cond --> temp <= 20.\n", data), 1);
    EXPECT_EQ(N_suppressed_terms, 0);
    EXPECT_EQ(N_eff_terms, 1);
}

TEST_F(Completion, SortIsByteOrderThenFileOrder) {
    ASSERT_EQ(load_grammar_text("body --> zeta | Zeta.\n"
                                "zeta --> temp <= 1.\n"
                                "Zeta --> temp >= 2.\n"
                                "zeta --> temp <= 3.\n"
                                "Zeta --> temp >= 4.\n",
                                data),
              1);
    // Z is 0x5A, b is 0x62 and z is 0x7A, so the capitalised name sorts first. The rules of the
    // two names alternate in the file, and gathering them must keep 2 before 4 and 1 before 3.
    EXPECT_EQ(grammar_text(), "Zeta --> temp>=2.\n"
                              "Zeta --> temp>=4.\n"
                              "body --> zeta.\n"
                              "body --> Zeta.\n"
                              "zeta --> temp<=1.\n"
                              "zeta --> temp<=3.\n");
    // A nonterminal's index is its position among the sorted names, not its first row: zeta has
    // index 2 though its rules start at row 4.
    EXPECT_EQ(intern("Zeta")->index, 0);
    EXPECT_EQ(intern("zeta")->index, 2);
}

TEST_F(Completion, NullabilityReachesThroughChains) {
    // a_nt sorts before b_nt: b_nt is marked first, a_nt on the next scan.
    ASSERT_EQ(load_grammar_text("body --> c_nt | a_nt.\n"
                                "a_nt --> b_nt, b_nt.\n"
                                "b_nt --> temp <= 1 | .\n"
                                "c_nt --> b_nt, temp <= 2.\n",
                                data),
              1);
    // body is nullable through its second alternative, a_nt, whose two b_nt can both vanish. c_nt
    // also starts with b_nt but still needs the temp condition, so it stays f.
    EXPECT_EQ(indices_text(), "nonterm 0: a_nt (lo 0 hi 1 derives_e t)\n"
                              "nonterm 1: b_nt (lo 1 hi 3 derives_e t)\n"
                              "nonterm 2: body (lo 3 hi 5 derives_e t)\n"
                              "nonterm 3: c_nt (lo 5 hi 6 derives_e f)\n");
}

TEST_F(Completion, ReloadForgetsTheRulesOfTheFirstGrammar) {
    ASSERT_EQ(load_grammar_text("cond_color --> color = red.\n", data), 1);
    // cond_color is still a nonterminal symbol, but the new grammar has no rules for it.
    ASSERT_EQ(load_grammar_text("body --> cond_color.\n", data), 1);
    EXPECT_EQ(grammar_text(), "body --> cond_color.\ncond_color --> color='*'.\n");
    ASSERT_EQ(load_grammar_text("zeta --> temp <= 1.\n", data), 1);
    std::string err;
    // zeta has no attribute behind it, so nothing can be generated, and the rule it had in the
    // previous load must not satisfy the reference.
    EXPECT_EQ(load_grammar_text("body --> zeta.\n", data, &err), 0);
    EXPECT_EQ(err, "error: undefined nonterminal zeta\nerror: grammar is incomplete\n");
}

using CompletionDeath = Completion;

// EXPECT_EXIT runs its statement in a child process, so the exit leaves the tables of the test
// process as they were.
TEST_F(CompletionDeath, TemplatesForAnAttributeOfUnknownKindAreFatal) {
    make_tcw_schema({{"later", MISSING_VALUE, {}, 0}});
    data = make_data();
    EXPECT_EXIT(ld_grammar("/nonexistent/gr_none.gram", 1, data), testing::ExitedWithCode(1),
                "^fatal: unknown field type\n$");
    make_tcw_schema({{"id", IGNORE, {}, 0}});
    data = make_data();
    // By default an ignored attribute is passed over; naming cond_id forces its templates to be
    // built, which its kind does not allow.
    std::string path = write_temp("body --> cond_id.\n");
    EXPECT_EXIT(ld_grammar(path.c_str(), 0, data), testing::ExitedWithCode(1),
                "^fatal: unknown field type\n$");
    unlink(path.c_str());
}

TEST_F(CompletionDeath, WildcardOnAnIgnoredAttributeIsFatal) {
    make_tcw_schema({{"id", IGNORE, {}, 0}});
    data = make_data();
    std::string path = write_temp("body --> id = *.\n");
    EXPECT_EXIT(ld_grammar(path.c_str(), 0, data), testing::ExitedWithCode(1),
                "^fatal: unknown field type\n$");
    unlink(path.c_str());
}

TEST_F(CompletionDeath, WildcardWithoutOperatorIsFatal) {
    // A grammar built by a client: a template whose operator has no constant search.
    ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1);
    // The reader supplies '=' for a missing operator, so this state is made by changing row 7,
    // cond_temp --> temp<='*', in the loaded table.
    gsym_t *t = vref(gsym_t, vref(grule_t, Grammar, 7)->rhs, 0);
    t->op = NULLOP;
    // index_grammar is called alone, because a fresh load would rebuild the table and undo the
    // change.
    EXPECT_EXIT(index_grammar(data), testing::ExitedWithCode(1),
                "^fatal: unimplemented use of '\\?' in grammar\n$");
}
