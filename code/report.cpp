// The HTML report of a ruleset. The page is built as one string from the library's own counts
// (the confusion matrix of concept, the class list, the schema) and its own printers (a class
// and a condition as hyp-show prints them, in the user's strings of the name map loaded last),
// every text escaped on its way in; numbers are formatted with fixed formats, so the same
// inputs give the same bytes.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include "report.h"
#include "memory.h"
#include "concept.h"
#include "error.h"
#include "gram.h"
#include "mdb_names.h"
#include "namemap.h"
#include "types.h"

// ---- text ----

static void put_escaped(std::string *out, const char *s) {
    // Each character is replaced on its own, so an ampersand that already begins an entity is
    // escaped again: "&lt;" comes out as "&amp;lt;". A text must therefore pass through here
    // exactly once.
    for (; *s; s++) {
        switch (*s) {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        case '"':
            *out += "&quot;";
            break;
        case '\'':
            *out += "&#39;";
            break;
        default:
            *out += *s;
        }
    }
}

// Text is handed on as a C string, so anything after an embedded null byte is dropped.
static std::string escaped(const std::string &s) {
    std::string out;
    put_escaped(&out, s.c_str());
    return out;
}

// Formats in two passes: the first vsnprintf writes nothing and returns the length, the second
// fills a string of that size. The attribute lets the compiler check the arguments against the
// format.
[[gnu::format(printf, 1, 2)]] static std::string format(const char *fmt, ...) {
    va_list ap, again;
    va_start(ap, fmt);
    // The measuring call uses up ap, so the writing call needs a copy taken before it.
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // One byte more than the text, because vsnprintf also writes a terminator; pop_back removes it
    // at the end. A negative length, which reports a formatting error, counts as 0 and yields an
    // empty string.
    std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
    vsnprintf(s.data(), s.size(), fmt, again);
    va_end(again);
    s.pop_back();
    return s;
}

// The result is already escaped, so callers append it to the page as it is.
static std::string class_text(const symbol_t *cl) {
    return escaped(printed_text([&](FILE *fp) { fprint_user_symbol(fp, cl); }));
}

// Whole counts without a fraction (also past a million); others as "%g" writes them.
static std::string count_text(double x) {
    if (x == (double)(long long)x && x < 1e15 && x > -1e15) return format("%.0f", x);
    return format("%g", x);
}

// A share as a percentage with two decimals, or a dash when there is nothing to share.
static std::string ratio_text(double num, double den) {
    // Three of four gives "75.00%". The dash is an HTML entity, so the result goes into the page
    // without further escaping.
    return den > 0 ? format("%.2f%%", 100.0 * num / den) : "&#8211;";
}

// ---- counts ----

static void rule_matrix(concept_t *c, DATA *data, strategy_t res, matrix_t *rm) {
    // The strategy is a parameter and not read from c->res, because the rule counts are taken
    // under FIRST even for a concept that decides by another strategy.
    init_matrix(rm, c);
    fill_matrix(c, data, res, rm);
}

// Turns each row of a rule matrix into a positive and a negative count. Both vectors get one entry
// per rule and a last one for the default rule, the layout that put_rule_row indexes.
static rule_counts_t matrix_rule_counts(concept_t *c, matrix_t *m, const char *label) {
    rule_counts_t g;
    g.label = label;
    int nr = vmax(c->rules);
    for (int i = 0; i <= nr; i++) {
        ex_count_t p = 0, n = 0;
        // Row nr, one past the last rule, is the default rule, whose class is held in c->def and
        // not in the rule vector.
        symbol_t *cl = i < nr ? vref(rule_t, c->rules, i)->conseq : c->def->nom;
        matrix_row_counts(m, i, cl, &p, &n);
        g.pos.push_back(p);
        g.neg.push_back(n);
    }
    return g;
}

rule_counts_t data_rule_counts(concept_t *c, DATA *data, const char *label) {
    matrix_t m;
    rule_matrix(c, data, FIRST, &m);
    return matrix_rule_counts(c, &m, label);
}

// Reads the counts kept in the rules and, for the default row, in the concept itself, so no
// examples are needed. The layout is that of matrix_rule_counts, and the two kinds of group can
// stand side by side in one table.
rule_counts_t stored_rule_counts(concept_t *c, const char *label) {
    rule_counts_t g;
    g.label = label;
    for (int i = 0; i < vmax(c->rules); i++) {
        g.pos.push_back(vref(rule_t, c->rules, i)->nposx);
        g.neg.push_back(vref(rule_t, c->rules, i)->nnegx);
    }
    g.pos.push_back(c->nposx);
    g.neg.push_back(c->nnegx);
    return g;
}

// Finds cl by pointer identity and appends it when it is absent, so the returned index is valid
// but the list may have grown. A size read before the call can be out of date.
static size_t class_position(std::vector<symbol_t *> *classes, symbol_t *cl) {
    for (size_t k = 0; k < classes->size(); k++)
        if ((*classes)[k] == cl) return k;
    classes->push_back(cl);
    return classes->size() - 1;
}

// The class by class matrix of a rule by class matrix rm of c.
static void confusion_of_matrix(concept_t *c, matrix_t *rm, class_confusion_t *m) {
    int nr = vmax(c->rules), nc = n_classes();
    // The class list goes in first and in its own order, so position k here is class_of_index(k);
    // data_section relies on that when it indexes the totals.
    m->classes.clear();
    for (int k = 0; k < nc; k++) m->classes.push_back(class_of_index(k));
    // The class each row of the rule matrix predicts, the default row last.
    std::vector<size_t> predicted;
    for (int i = 0; i < nr; i++)
        predicted.push_back(class_position(&m->classes, vref(rule_t, c->rules, i)->conseq));
    predicted.push_back(class_position(&m->classes, c->def->nom));
    // Read only now, since looking up the predicted classes may have added some; an earlier size
    // would make the matrix too small.
    size_t n = m->classes.size();
    m->cell.assign(n * n, 0.0);
    // The rule matrix has the actual class as its column, while the result has it as its row. With
    // three classes, examples of class 1 caught by a rule that predicts class 2 go to cell 1 * 3 +
    // 2 = 5. Rules that predict the same class add into the same cell.
    for (int i = 0; i < rm->rows; i++)
        for (int j = 0; j < rm->cols; j++) m->cell[(size_t)j * n + predicted[i]] += rm->at(i, j);
}

// Counts under the concept's own strategy, unlike data_rule_counts, which uses FIRST whatever the
// concept says.
void class_confusion(concept_t *c, DATA *data, class_confusion_t *m) {
    matrix_t rm;
    rule_matrix(c, data, c->res, &rm);
    confusion_of_matrix(c, &rm, m);
}

// ---- the rules table ----

static const char *Style =
    ".vintrel-report{font-family:sans-serif;font-size:14px;color:#222;line-height:1.35}"
    ".vintrel-report h1{font-size:20px;margin:0 0 .5em}"
    ".vintrel-report h2{font-size:16px;margin:1.2em 0 .4em}"
    ".vintrel-report table{border-collapse:collapse;margin:.3em 0}"
    ".vintrel-report th,.vintrel-report td{border:1px solid #ccc;padding:2px 6px;"
    "text-align:left;vertical-align:top}"
    ".vintrel-report th{background:#f0f0f0;font-weight:600}"
    ".vintrel-report td.n{text-align:right;font-variant-numeric:tabular-nums}"
    ".vintrel-report td.conds{font-family:monospace;white-space:pre}"
    ".vintrel-report .cond{display:block}"
    ".vintrel-report tr.default td{background:#f7f7f7}"
    ".vintrel-report td.bar{vertical-align:middle}"
    ".vintrel-report .key{color:#555;font-size:12px}"
    ".vintrel-report .swatch{display:inline-block;width:10px;height:10px;margin:0 3px 0 8px}"
    ".vintrel-report table.confusion td.n{min-width:3em}";

// Used by both the bars and the key below the table, so the two agree.
static const char *Pos_colour = "#3a7d44", *Neg_colour = "#c8553d";
static const int Bar_width = 120;

// Draws the positive part from the left edge and the negative part from where it ends. With a
// scale of 40, counts of 30 and 10 give widths 90.0 and 30.0, filling the 120. A scale of 0 gives
// two empty bars instead of a division by zero.
static std::string bar_svg(double p, double n, double scale) {
    double wp = scale > 0 ? Bar_width * p / scale : 0, wn = scale > 0 ? Bar_width * n / scale : 0;
    return format("<svg width=\"%d\" height=\"12\" viewBox=\"0 0 %d 12\" role=\"img\">"
                  "<rect width=\"%.1f\" height=\"12\" fill=\"%s\"/>"
                  "<rect x=\"%.1f\" width=\"%.1f\" height=\"12\" fill=\"%s\"/></svg>",
                  Bar_width, Bar_width, wp, Pos_colour, wp, wn, Neg_colour);
}

// A null r stands for the default rule. It prints "true", as does a rule whose antecedent is empty
// or holds nothing but nonterminals, which are skipped.
static std::string conditions_html(rule_t *r) {
    std::string s;
    for (int i = 0; r && i < vmax(r->antec); i++) {
        gsym_t *g = vref(gsym_t, r->antec, i);
        if (g->nonterm) continue;
        s += "<span class=\"cond\">" +
             escaped(printed_text([&](FILE *fp) { fprint_user_gsym(fp, g); })) + "</span>";
    }
    return s.empty() ? "<span class=\"cond\">true</span>" : s;
}

// Appends row i, where i equal to the number of rules means the default rule. Every group must
// have an entry for that row too, and scale must run parallel to groups.
static void put_rule_row(std::string *out, concept_t *c, int i,
                         const std::vector<rule_counts_t> &groups,
                         const std::vector<double> &scale) {
    int nr = vmax(c->rules);
    rule_t *r = i < nr ? vref(rule_t, c->rules, i) : nullptr;
    *out += i < nr ? "<tr class=\"rule\">" : "<tr class=\"default\">";
    *out += format("<td class=\"n\">%d</td><td class=\"class\">", i + 1);
    *out += class_text(r ? r->conseq : c->def->nom) + "</td><td class=\"conds\">";
    *out += conditions_html(r) + "</td>";
    // Three cells per group, matching the three columns its heading spans in rules_table.
    for (size_t k = 0; k < groups.size(); k++) {
        double p = groups[k].pos[i], n = groups[k].neg[i];
        *out += "<td class=\"n pos\">" + count_text(p) + "</td><td class=\"n neg\">" +
                count_text(n) + "</td><td class=\"bar\">" + bar_svg(p, n, scale[k]) + "</td>";
    }
    *out += "</tr>\n";
}

// The heading takes two rows: number, class and conditions span both, while each group's label
// spans the pos, neg and bar columns named in the second.
static std::string rules_table(concept_t *c, const std::vector<rule_counts_t> &groups) {
    std::string s = "<table class=\"rules\">\n<tr><th rowspan=\"2\">#</th><th "
                    "rowspan=\"2\">class</th><th rowspan=\"2\">conditions</th>";
    for (const rule_counts_t &g : groups) s += "<th colspan=\"3\">" + escaped(g.label) + "</th>";
    s += "</tr>\n<tr>";
    for (size_t k = 0; k < groups.size(); k++) s += "<th>pos</th><th>neg</th><th></th>";
    s += "</tr>\n";
    // Each group's bars share one scale: the largest row total of the group.
    std::vector<double> scale;
    for (const rule_counts_t &g : groups) {
        // Rows totalling 40 and 5 give a scale of 40. A group whose counts are all 0 keeps a scale
        // of 0, which bar_svg accepts.
        double top = 0;
        for (size_t i = 0; i < g.pos.size(); i++)
            if (g.pos[i] + g.neg[i] > top) top = g.pos[i] + g.neg[i];
        scale.push_back(top);
    }
    // The bound is inclusive so that the default rule gets the last row.
    for (int i = 0; i <= vmax(c->rules); i++) put_rule_row(&s, c, i, groups, scale);
    s += "</table>\n";
    s += format("<p class=\"key\"><span class=\"swatch\" style=\"background:%s\"></span>examples "
                "of the rule&#39;s class<span class=\"swatch\" style=\"background:%s\"></span>"
                "examples of other classes</p>\n",
                Pos_colour, Neg_colour);
    return s;
}

// The style rules all start with the class of this enclosing element, so they leave the rest of a
// host page alone; without the element they would not apply to the table.
std::string rules_table_html(concept_t *c, const std::vector<rule_counts_t> &groups) {
    return std::string("<div class=\"vintrel-report\"><style>") + Style + "</style>\n" +
           rules_table(c, groups) + "</div>\n";
}

// ---- the page ----

// The attributes by kind, as "16 symbolic, 2 continuous".
static std::string attribute_kinds() {
    // Each field is counted once, under the first test it passes. Suppression is tested first, so
    // a suppressed continuous field counts as suppressed and not as continuous.
    int cont = 0, sym = 0, set = 0, bag = 0, ign = 0, sup = 0;
    for (int i = 0; i < n_fields(); i++) {
        if (suppressed_field(i))
            sup++;
        else if (continuous_field(i))
            cont++;
        else if (symbolic_field(i))
            sym++;
        else if (set_field(i))
            (vref(attr_def_t, Names, i)->isbag ? bag : set)++;
        else
            ign++;
    }
    // The two arrays run in parallel and fix the order of the text; a kind with no fields is left
    // out.
    const int counts[] = {cont, sym, set, bag, ign, sup};
    const char *kinds[] = {"continuous", "symbolic", "set-valued",
                           "bag-valued", "ignored",  "suppressed"};
    std::string s;
    for (int k = 0; k < 6; k++)
        if (counts[k]) s += (s.empty() ? "" : ", ") + format("%d %s", counts[k], kinds[k]);
    return s.empty() ? "none" : s;
}

// Examples of each class of the class list (by the confusion matrix: every example counts 1).
static std::vector<double> class_totals(const class_confusion_t &m) {
    size_t n = m.classes.size();
    std::vector<double> t(n, 0.0);
    for (size_t a = 0; a < n; a++)
        for (size_t p = 0; p < n; p++) t[a] += m.at(a, p);
    return t;
}

// Parameters test and mtest must be both null or both set: the heading and the examples row go by
// test, the class rows by mtest, and a mismatch would leave rows of unequal length.
static std::string data_section(DATA *train, DATA *test, const class_confusion_t &mtrain,
                                const class_confusion_t *mtest) {
    std::string s = "<h2>Data</h2>\n<table class=\"data\">\n<tr><th></th><th>training</th>";
    if (test) s += "<th>test</th>";
    // This is the size of the dataset, so it can exceed the sum of the class rows, which omit
    // examples whose label is not in the class list.
    s += format("</tr>\n<tr><th>examples</th><td class=\"n\">%d</td>", vmax(train));
    if (test) s += format("<td class=\"n\">%d</td>", vmax(test));
    s += "</tr>\n";
    std::vector<double> ttrain = class_totals(mtrain), ttest;
    if (mtest) ttest = class_totals(*mtest);
    // Runs over the class list only; classes that the confusion matrix appended because a rule
    // names them get no row here.
    for (int k = 0; k < n_classes(); k++) {
        s += "<tr class=\"class\"><th>" + class_text(class_of_index(k)) + "</th><td class=\"n\">" +
             count_text(ttrain[k]) + "</td>";
        if (mtest) s += "<td class=\"n\">" + count_text(ttest[k]) + "</td>";
        s += "</tr>\n";
    }
    s += "</table>\n<p class=\"attributes\">attributes: " + attribute_kinds() + "</p>\n";
    return s;
}

static std::string strategy_text(concept_t *c) {
    if (c->res == FIRST)
        return "ordered (a decision list): the first rule that covers an example decides, the "
               "default rule when none does";
    // Any strategy other than FIRST gets this text. Its remark on the rule counts holds because
    // judge takes them from a FIRST matrix in either case.
    return "use_best_rule: the most confident rule that covers an example decides (the Laplace "
           "estimate of its counts), the default rule when none does; the rule counts are those "
           "of the first covering rule, as hyp-eval counts them";
}

// Gives a style attribute, with its leading space, to be placed inside a cell's tag. The opacity
// is the cell's share of its row: 30 of 40 gives 0.750, and above 0.6 the text turns white to stay
// readable. An empty row gets opacity 0.
static std::string shade(double x, double row_total) {
    double a = row_total > 0 ? x / row_total : 0;
    return format(" style=\"background:rgba(44,110,170,%.3f)%s\"", a, a > 0.6 ? ";color:#fff" : "");
}

// Shading is relative to each row's own total, so a rare class shows its errors as strongly as a
// common one, and the shade of a diagonal cell equals that class's recall.
static std::string confusion_table(const class_confusion_t &m) {
    size_t n = m.classes.size();
    std::string s = "<table class=\"confusion\">\n<tr><th>actual \\ predicted</th>";
    for (symbol_t *cl : m.classes) s += "<th>" + class_text(cl) + "</th>";
    s += "<th>total</th></tr>\n";
    std::vector<double> totals = class_totals(m);
    for (size_t a = 0; a < n; a++) {
        s += "<tr><th>" + class_text(m.classes[a]) + "</th>";
        for (size_t p = 0; p < n; p++)
            s += "<td class=\"n\"" + shade(m.at(a, p), totals[a]) + ">" + count_text(m.at(a, p)) +
                 "</td>";
        s += "<td class=\"n total\">" + count_text(totals[a]) + "</td></tr>\n";
    }
    return s + "</table>\n";
}

// For class k the column sum is what was predicted as k, the row sum what really is k, and the
// diagonal what is both. With 30 on the diagonal, 40 predicted and 60 actual, precision is 0.7500,
// recall 0.5000 and F1 0.6000.
static std::string metrics_table(const class_confusion_t &m) {
    size_t n = m.classes.size();
    std::vector<double> actual = class_totals(m);
    double right = 0, all = 0;
    // The rows are collected apart because the accuracy line stands above the table but is known
    // only after the loop.
    std::string rows;
    for (size_t k = 0; k < n; k++) {
        double predicted = 0;
        for (size_t a = 0; a < n; a++) predicted += m.at(a, k);
        double hit = m.at(k, k);
        right += hit;
        all += actual[k];
        // An undefined ratio counts as 0 for F1, though its own cell shows a dash.
        double prec = predicted > 0 ? hit / predicted : 0,
               rec = actual[k] > 0 ? hit / actual[k] : 0;
        // Both ratios are 0 when no example of the class is predicted correctly; the dash then
        // avoids dividing 0 by 0.
        std::string f1 = prec + rec > 0 ? format("%.4f", 2 * prec * rec / (prec + rec)) : "&#8211;";
        rows += "<tr><th>" + class_text(m.classes[k]) + "</th><td class=\"n\">" +
                (predicted > 0 ? format("%.4f", prec) : "&#8211;") + "</td><td class=\"n\">" +
                (actual[k] > 0 ? format("%.4f", rec) : "&#8211;") + "</td><td class=\"n\">" + f1 +
                "</td></tr>\n";
    }
    std::string s = "<p class=\"accuracy\">accuracy " + ratio_text(right, all) + " (" +
                    count_text(right) + " of " + count_text(all) + " examples)</p>\n";
    return s +
           "<table class=\"metrics\">\n<tr><th>class</th><th>precision</th><th>recall</th>"
           "<th>F1</th></tr>\n" +
           rows + "</table>\n";
}

// The rule counts of data (a group of the rules table) and the confusion matrix on it, from
// one pass over the examples when the concept is a decision list.
static void judge(concept_t *c, DATA *data, const char *label, std::vector<rule_counts_t> *groups,
                  class_confusion_t *m) {
    matrix_t first;
    rule_matrix(c, data, FIRST, &first);
    groups->push_back(matrix_rule_counts(c, &first, label));
    if (c->res == FIRST) {
        confusion_of_matrix(c, &first, m);
        return;
    }
    // Under another strategy a different covering rule may decide an example, so the FIRST matrix
    // cannot be reused and the examples are judged again. The accuracy then need not match the
    // positive counts in the rules table.
    class_confusion(c, data, m);
}

// The judging comes first, since the sections draw on its results: the data section on the class
// totals, the rules table on the groups, the last section on one of the two matrices. Training
// data is judged before test data, which sets the order of the column groups.
std::string report_page(const char *title, concept_t *c, DATA *train, DATA *test) {
    class_confusion_t mtrain, mtest;
    std::vector<rule_counts_t> groups;
    judge(c, train, "training data", &groups, &mtrain);
    if (test) judge(c, test, "test data", &groups, &mtest);
    // Escaped once here and then used in both the page title and the heading.
    std::string name = escaped(title);
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<title>Ruleset " +
                    name + "</title>\n<style>" + Style +
                    "body{margin:1.5em}</style>\n</head>\n<body>\n<div class=\"vintrel-report\">\n"
                    "<h1>Ruleset " +
                    name + "</h1>\n";
    s += data_section(train, test, mtrain, test ? &mtest : nullptr);
    int nr = vmax(c->rules);
    s += format("<h2>Rules</h2>\n<p class=\"strategy\">%d rule%s and the default rule. Strategy: ",
                nr, nr == 1 ? "" : "s") +
         strategy_text(c) + "</p>\n" + rules_table(c, groups);
    s +=
        std::string("<h2>Confusion matrix on the ") + (test ? "test" : "training") + " data</h2>\n";
    // Both tables take the same matrix, so the accuracy and the class figures describe the cells
    // shown above them.
    s += confusion_table(test ? mtest : mtrain) + metrics_table(test ? mtest : mtrain);
    return s + "</div>\n</body>\n</html>\n";
}
