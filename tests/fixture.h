// The fixtures shared by the unit tests, built by hand without the file readers: schemas,
// classes, examples, datasets and forms (namespace ws); the schemas color-length-words and
// temp-color-words (the worked schema, with its dataset and grammar helpers); the learner
// fixture on the worked schema (namespace fitfix); what a printer writes to a stream or
// standard output; whole files, directory listings and command output as strings.
#ifndef FIXTURE_H
#define FIXTURE_H

#include <gtest/gtest.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "protos.h"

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

// One attribute of a hand-built schema: its declared values (for a symbolic attribute) and
// whether it is suppressed.
struct attr_spec {
    const char *name;
    attr_kind_t kind;
    std::vector<const char *> values = {};
    int suppressed = 0;
};

// Makes Names the given attributes, in order, with their declared values; the attributes of
// an earlier schema lose their role. The schema counts as defined (examples are checked
// against it).
inline void set_schema(const std::vector<attr_spec> &attrs) {
    if (!Names) Names = new_vec(attr_def_t);
    for (int i = 0; i < vmax(Names); i++) {
        vref(attr_def_t, Names, i)->name->kind = OTHER;
        vref(attr_def_t, Names, i)->name->index = -1;
    }
    shorten_vecn(attr_def_t, Names, vmax(Names));
    for (size_t i = 0; i < attrs.size(); i++) {
        attr_def_t a = {};
        a.name = intern(attrs[i].name);
        a.name->kind = ATTRIBUTE;
        a.name->index = (int)i;
        a.kind = attrs[i].kind;
        a.values = new_vec(symbol_t *);
        for (const char *v : attrs[i].values) {
            symbol_t *s = intern(v);
            s->kind = VALUE;
            int ins;
            a.value_index = update_symbol_tree(s, a.value_index, vmax(a.values), &ins);
            ext_vec(symbol_t *, a.values, &s);
        }
        a.suppressed = attrs[i].suppressed;
        ext_vec(attr_def_t, Names, &a);
    }
    Names_defined = 1;
}

// A vector of the given records, in order.
template <typename T>
inline vec_t *vec_of(std::initializer_list<T> items) {
    vec_t *v = new_vec(T);
    for (const T &x : items) ext_vec(T, v, &x);
    return v;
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
    e.inst = vec_of(values);
    e.lab.nom = intern(cl);
    e.wt = wt;
    return e;
}

inline DATA *dataset(std::initializer_list<example_t> exs) {
    return vec_of(exs);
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
    return vec_of(conds);
}

// A derivation: the steps (grammar rule, form position), in order.
inline vec_t *deriv_of(std::initializer_list<std::pair<int, int>> rule_at_posn) {
    vec_t *d = new_vec(deriv_step_t);
    for (auto [rule, posn] : rule_at_posn) {
        deriv_step_t s = {posn, rule};
        ext_vec(deriv_step_t, d, &s);
    }
    return d;
}

} // namespace ws

// Captures what print(fp) writes to a stream.
template <typename F>
std::string printed(F print) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    print(fp);
    fclose(fp);
    std::string s(buf, len);
    free(buf);
    return s;
}

// Makes Names the schema color (symbolic), length (continuous), words (set), with no values.
inline void make_schema() {
    ws::set_schema({{"color", SYMBOL}, {"length", CONTINUOUS}, {"words", SET}});
}

// The worked schema: temp (continuous), color (red, green, blue), words (set, two words).
inline void make_tcw_schema(std::vector<ws::attr_spec> extra = {}) {
    std::vector<ws::attr_spec> a = {{"temp", CONTINUOUS, {}, 0},
                                    {"color", SYMBOL, {"red", "green", "blue"}, 0},
                                    {"words", SET, {"cheap", "offer"}, 0}};
    a.insert(a.end(), extra.begin(), extra.end());
    ws::set_schema(a);
    ws::set_classes({"pos", "neg"});
}

// One example per number; every continuous attribute takes that number, the others are
// missing. The numbers 10, 20, 20, 30 give three distinct values.
inline DATA *make_data(std::vector<double> nums = {10, 20, 20, 30}) {
    DATA *d = new_vec(example_t);
    for (double x : nums) {
        example_t ex = {};
        ex.inst = new_vec(aval_t);
        for (int i = 0; i < n_fields(); i++) {
            aval_t v = {};
            v.kind = continuous_field(i) ? CONTINUOUS : MISSING_VALUE;
            v.u.num = x;
            ext_vec(aval_t, ex.inst, &v);
        }
        ex.lab.nom = intern("pos");
        ex.wt = 1;
        ext_vec(example_t, d, &ex);
    }
    return d;
}

// Writes text, NUL bytes included, to a fresh temporary file and returns its path.
inline std::string write_temp(const std::string &text) {
    char path[] = "/tmp/vintrel_testXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    return path;
}

// What is left to read on the stream.
inline std::string read_all(FILE *fp) {
    std::string s;
    for (int c; (c = getc(fp)) != EOF;) s += (char)c;
    return s;
}

// The whole content of a file, bytes as they stand ("" when it cannot be opened).
inline std::string slurp(const std::string &path) {
    std::string s;
    if (FILE *fp = fopen(path.c_str(), "rb")) {
        s = read_all(fp);
        fclose(fp);
    }
    return s;
}

// Writes text, NUL bytes included, as the whole content of the file at path.
inline void spill(const std::string &path, const std::string &text) {
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
}

// The names in a directory, those starting with "." left out (none when it cannot be read).
inline std::set<std::string> dir_entries(const std::string &dir) {
    std::set<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') v.insert(e->d_name);
        closedir(d);
    }
    return v;
}

// What a shell command writes to its standard output.
inline std::string slurp_command(const std::string &cmd) {
    std::string s;
    if (FILE *fp = popen(cmd.c_str(), "r")) {
        s = read_all(fp);
        pclose(fp);
    }
    return s;
}

// Loads the grammar text; stderr and the result are returned through the arguments.
inline int load_grammar_text(const std::string &text, DATA *data, std::string *err = nullptr) {
    std::string path = write_temp(text);
    testing::internal::CaptureStderr();
    int ok = ld_grammar(path.c_str(), 0, data);
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    unlink(path.c_str());
    return ok;
}

inline std::string grammar_text() {
    testing::internal::CaptureStdout();
    print_grammar();
    return testing::internal::GetCapturedStdout();
}

inline std::string indices_text() {
    testing::internal::CaptureStdout();
    print_grammar_indices();
    return testing::internal::GetCapturedStdout();
}

// The condition rules of the worked schema's default grammar, and the whole default grammar,
// as the printer writes them.
inline const std::string Tcw_cond_rules = "cond --> cond_temp.\n"
                                          "cond --> cond_color.\n"
                                          "cond --> cond_words.\n"
                                          "cond_color --> color='*'.\n"
                                          "cond_temp --> temp<='*'.\n"
                                          "cond_temp --> temp>='*'.\n"
                                          "cond_words --> words ~ '*'.\n";
inline const std::string Default_tcw_grammar = "body --> body_conds.\n"
                                               "body_conds --> .\n"
                                               "body_conds --> cond,body_conds.\n" +
                                               Tcw_cond_rules;

// A test over files it writes: the schema is reset before it, and every file made by file()
// is removed after it. Symbols keep their roles for the whole process, so every test uses names
// of its own.
class SchemaFiles : public testing::Test {
  protected:
    void SetUp() override {
        Names = nullptr;
        Classes = nullptr;
        Names_defined = 0;
    }
    void TearDown() override {
        for (auto &p : files) unlink(p.c_str());
    }
    // Writes text to a fresh file and returns its name.
    std::string file(const std::string &text) {
        files.push_back(write_temp(text));
        return files.back();
    }
    // The messages of a run on file f, which name f, with the name shown as "F".
    static std::string unnamed(std::string err, const std::string &f) {
        for (size_t p; (p = err.find(f)) != std::string::npos;) err.replace(p, f.size(), "F");
        return err;
    }
    std::vector<std::string> files;
};

// The worked schema and its dataset, with the error count and the negation settings reset;
// load_default() puts the default grammar in place (a missing file, silently).
class TcwSchema : public testing::Test {
  protected:
    void SetUp() override {
        total_errors = 0;
        Eq_negations = Set_negations = 0;
        make_tcw_schema();
        data = make_data();
    }
    void load_default() { ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1); }
    DATA *data = nullptr;
};

// Standard output of the statements run at trace level lev.
template <typename F>
inline std::string traced(int lev, F run) {
    set_trace_level(lev);
    testing::internal::CaptureStdout();
    run();
    std::string out = testing::internal::GetCapturedStdout();
    set_trace_level(SUMM);
    return out;
}

// What print_form prints for a form.
inline std::string form_text(vec_t *form) {
    testing::internal::CaptureStdout();
    print_form(form);
    return testing::internal::GetCapturedStdout();
}

// Learner fixture: the worked schema temp (continuous), color (symbolic), words (set) with
// the classes pos and neg, built by hand, under its default grammar or a grammar text, with
// the learner's settings at their defaults before and after every test.
namespace fitfix {

// An example with a temperature, a color (none for missing) and no words.
inline example_t tc(double temp, const char *color, const char *cl, float wt = 1) {
    return ws::example({ws::num(temp), color ? ws::sym(color) : ws::missing(), ws::missing()}, cl,
                       wt);
}

struct Learner : testing::Test {
    void SetUp() override {
        total_errors = 0;
        Eq_negations = Set_negations = 0;
        reset_fit();
        Value_function = info_gain;
        set_trace_level(SUMM);
        ws::set_classes({"pos", "neg"});
        ws::set_schema({{"temp", CONTINUOUS}, {"color", SYMBOL}, {"words", SET}});
        pos = ws::cls("pos");
        neg = ws::cls("neg");
        for (const char *c : {"red", "green", "blue"}) ws::val(c);
        DATA *d = ws::dataset({tc(1, "red", "pos")});
        ASSERT_EQ(ld_grammar("/nonexistent/fit_none.gram", 1, d), 1);
    }
    void TearDown() override {
        reset_fit();
        Value_function = info_gain;
        set_trace_level(SUMM);
    }
    // Replaces the default grammar by the text.
    void grammar(const std::string &text) {
        DATA *d = ws::dataset({tc(1, "red", "pos")});
        std::string err;
        ASSERT_EQ(load_grammar_text(text, d, &err), 1) << err;
    }
    vec_t *universe() {
        vec_t *u = new_vec(gsym_t);
        make_the_universe(pos, u);
        return u;
    }
    symbol_t *pos = nullptr, *neg = nullptr;
};

} // namespace fitfix

#endif
