// A dataset from a table of text fields: a column whose every present field reads as a number
// is continuous, a column named as set-valued is a set of words split at white space, any
// other column is symbolic with its values in order of first appearance. Every name, value and
// class goes through the name map, so the files carry each of them and no symbol has two
// roles; the map's lines head the names file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "csvdata.h"
#include "error.h"
#include "namemap.h"
#include "types.h"

bool missing_field(std::string_view f) {
    switch (f.size()) {
    case 0:
        return true;
    case 1:
        return f[0] == '?';
    case 2:
        return f[0] == 'N' && f[1] == 'A';
    case 3:
        return f[0] == 'N' && f[1] == 'a' && f[2] == 'N';
    case 4:
        return memcmp(f.data(), "null", 4) == 0;
    }
    return false;
}

static const char *skip_digits(const char *q, const char *e) {
    while (q < e && (unsigned char)(*q - '0') < 10) q++;
    return q;
}

// The parts of a decimal number: where its integer digits, fraction digits and exponent
// (the letter included) start and how long they are. False when f is no such number.
struct number_parts_t {
    bool negative;
    size_t int_at, int_len, frac_at, frac_len, exp_at, exp_len;
};

static bool number_parts(std::string_view f, number_parts_t *p) {
    const char *b = f.data(), *e = b + f.size(), *q = b;
    p->negative = q < e && *q == '-';
    if (q < e && (*q == '-' || *q == '+')) q++;
    const char *d = skip_digits(q, e);
    p->int_at = (size_t)(q - b);
    p->int_len = (size_t)(d - q);
    q = d;
    p->frac_at = (size_t)(q - b);
    p->frac_len = 0;
    if (q < e && *q == '.') {
        d = skip_digits(++q, e);
        p->frac_at = (size_t)(q - b);
        p->frac_len = (size_t)(d - q);
        q = d;
    }
    if (p->int_len + p->frac_len == 0) return false;
    p->exp_at = (size_t)(q - b);
    p->exp_len = 0;
    if (q < e && (*q == 'e' || *q == 'E')) {
        const char *x = q + 1;
        if (x < e && (*x == '-' || *x == '+')) x++;
        d = skip_digits(x, e);
        if (d == x) return false;
        p->exp_len = (size_t)(d - q);
        q = d;
    }
    return q == e;
}

bool number_field(std::string_view f) {
    number_parts_t p;
    return number_parts(f, &p);
}

// Whether the data reader reads the number as it stands: no "+", an integer digit first, no
// point without fraction digits after it.
static bool plain_number(std::string_view f, const number_parts_t &p) {
    return p.int_at == (f[0] == '-' ? 1u : 0u) && p.int_len &&
           (p.frac_len || p.frac_at == p.int_at + p.int_len);
}

// A number in the form the data reader reads whole: "-" for a negative sign (a "+" dropped),
// at least one integer digit, the point only before fraction digits.
static void put_number(std::string *out, std::string_view f) {
    number_parts_t p;
    number_parts(f, &p);
    if (plain_number(f, p)) {
        out->append(f);
        return;
    }
    if (p.negative) *out += '-';
    if (p.int_len)
        out->append(f.substr(p.int_at, p.int_len));
    else
        *out += '0';
    if (p.frac_len) {
        *out += '.';
        out->append(f.substr(p.frac_at, p.frac_len));
    }
    out->append(f.substr(p.exp_at, p.exp_len));
}

// ---- columns ----

static long column_named(const text_table_t &t, const char *name, const char *option) {
    for (size_t c = 0; c < t.ncols(); c++)
        if (t.header[c] == name) return (long)c;
    fatal("%s:%d: no column named '%s' (option %s)", t.file.c_str(), t.header_line, name, option);
}

static void check_header(const text_table_t &t) {
    std::unordered_map<std::string_view, size_t> seen;
    for (size_t c = 0; c < t.ncols(); c++)
        if (!seen.emplace(t.header[c], c).second)
            fatal("%s:%d: duplicate column name '%s' (columns %zu and %zu)", t.file.c_str(),
                  t.header_line, t.header[c].c_str(), seen[t.header[c]] + 1, c + 1);
}

// Each word of a set-valued field, in order.
template <typename F>
static void for_each_member(std::string_view f, F use) {
    size_t i = 0;
    while (i < f.size()) {
        while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) i++;
        size_t b = i;
        while (i < f.size() && !(f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) i++;
        if (i > b) use(f.substr(b, i - b));
    }
}

static uint64_t text_hash(std::string_view v) {
    uint64_t h = 14695981039346656037ull;
    for (char c : v) h = (h ^ (unsigned char)c) * 1099511628211ull;
    return h ^ (h >> 29);
}

// The slot of v in the table: the one holding it, or the empty one where it belongs.
static size_t value_slot(const csv_attr_t &a, std::string_view v) {
    size_t mask = a.slots.size() - 1, i = text_hash(v) & mask;
    while (a.slots[i] >= 0 && a.values[(size_t)a.slots[i]] != v) i = (i + 1) & mask;
    return i;
}

static void grow_slots(csv_attr_t *a) {
    a->slots.assign(a->slots.empty() ? 64 : a->slots.size() * 2, -1);
    for (size_t k = 0; k < a->values.size(); k++)
        a->slots[value_slot(*a, a->values[k])] = (int32_t)k;
}

static int32_t add_value(csv_attr_t *a, std::string_view v) {
    if (a->slots.empty()) grow_slots(a);
    size_t i = value_slot(*a, v);
    if (a->slots[i] >= 0) return a->slots[i];
    a->values.push_back(v);
    if (a->values.size() * 2 > a->slots.size()) {
        grow_slots(a);
        return (int32_t)a->values.size() - 1;
    }
    return a->slots[i] = (int32_t)a->values.size() - 1;
}

// The kinds and values of the columns. Each column comes with its kind so far: SET or SYMBOL
// as decided by its role, CONTINUOUS while every field read reads as a number. The table is
// stored row by row, so the rows are read in order, first for the kinds, then for the values.
static void read_columns(const text_table_t &t, const std::vector<csv_attr_t *> &attrs) {
    size_t n = t.nrows();
    number_parts_t p;
    for (size_t r = 0; r < n; r++)
        for (csv_attr_t *a : attrs) {
            if (a->kind != CONTINUOUS) continue;
            std::string_view f = t.field(r, a->col);
            if (missing_field(f)) continue;
            if (!number_parts(f, &p))
                a->kind = SYMBOL;
            else if (!plain_number(f, p))
                a->plain = false;
        }
    for (csv_attr_t *a : attrs)
        if (a->kind == SYMBOL) a->codes.resize(n);
    for (size_t r = 0; r < n; r++)
        for (csv_attr_t *a : attrs) {
            if (a->kind == CONTINUOUS) continue;
            std::string_view f = t.field(r, a->col);
            if (a->kind == SYMBOL)
                a->codes[r] = missing_field(f) ? -1 : add_value(a, f);
            else if (!missing_field(f))
                for_each_member(f, [&](std::string_view w) { add_value(a, w); });
        }
}

static void read_classes(const text_table_t &t, csv_dataset_t *d) {
    csv_attr_t cls;
    cls.col = d->class_col;
    cls.kind = SYMBOL;
    read_columns(t, {&cls});
    d->classes = cls.values;
    d->labels = std::move(cls.codes);
    if (d->classes.size() == 1)
        warning("%s: the class column '%s' holds the one value '%.*s'", t.file.c_str(),
                t.header[d->class_col].c_str(), (int)d->classes[0].size(), d->classes[0].data());
}

static void check_weights(const text_table_t &t, long c) {
    for (size_t r = 0; c >= 0 && r < t.nrows(); r++) {
        std::string_view f = t.field(r, (size_t)c);
        if (!number_field(f) || f[0] == '-')
            fatal("%s:%d: the weight '%.*s' is not a number of 0 or more", t.file.c_str(),
                  t.row_line[r], (int)f.size(), f.data());
    }
}

static bool listed(const std::vector<std::string> &names, const std::string &s) {
    for (const std::string &n : names)
        if (n == s) return true;
    return false;
}

// ---- names ----

static std::string written_form(const std::string &token) {
    return needs_quote(token.c_str()) ? "'" + token + "'" : token;
}

// Tokens for the classes, the attributes and the values, and the map lines of those changed.
static void map_names(const text_table_t &t, csv_dataset_t *d) {
    std::vector<name_request_t> req;
    for (std::string_view c : d->classes) req.push_back({ROLE_CLASS, std::string(c), false});
    for (csv_attr_t &a : d->attrs) req.push_back({ROLE_ATTRIBUTE, t.header[a.col], false});
    for (csv_attr_t &a : d->attrs)
        for (size_t k = 0; k < a.values.size(); k++)
            req.push_back({ROLE_VALUE, std::string(a.values[k]), k == 0 && a.kind == SYMBOL});
    std::vector<std::string> tok = make_tokens(req);
    size_t k = 0;
    std::unordered_map<std::string, bool> recorded;
    auto note = [&](const name_request_t &r, const std::string &token) {
        if (token != r.user && !recorded[token]) d->map_lines += map_line(r.role, token, r.user);
        recorded[token] = true;
        return written_form(token);
    };
    for (size_t c = 0; c < d->classes.size(); c++, k++)
        d->class_written.push_back(note(req[k], tok[k]));
    for (csv_attr_t &a : d->attrs) {
        note(req[k], tok[k]);
        a.name = tok[k++];
    }
    for (csv_attr_t &a : d->attrs)
        for (size_t v = 0; v < a.values.size(); v++, k++) a.written.push_back(note(req[k], tok[k]));
}

// ---- the split ----

// Of each class (the unlabelled rows as one more), the fraction drawn at random, rounded; the
// number of rows drawn.
static size_t split_rows(csv_dataset_t *d, double holdout) {
    size_t n = d->labels.size(), drawn = 0;
    d->in_test.assign(n, 0);
    if (holdout <= 0) return 0;
    std::vector<std::vector<size_t>> strata(d->classes.size() + 1);
    for (size_t r = 0; r < n; r++)
        strata[d->labels[r] < 0 ? d->classes.size() : (size_t)d->labels[r]].push_back(r);
    for (std::vector<size_t> &s : strata) {
        size_t k = (size_t)(holdout * (double)s.size() + 0.5);
        for (size_t i = 0; i < k; i++) {
            size_t j = i + (size_t)random() % (s.size() - i);
            std::swap(s[i], s[j]);
            d->in_test[s[i]] = 1;
        }
        drawn += k;
    }
    return drawn;
}

void csv_dataset(const text_table_t &t, const csv_options_t &o, csv_dataset_t *d) {
    check_header(t);
    if (t.nrows() == 0) fatal("%s:%d: no rows after the header", t.file.c_str(), t.header_line);
    d->class_col = o.class_column ? (size_t)column_named(t, o.class_column, "-t") : t.ncols() - 1;
    d->weight_col = o.weight_column ? column_named(t, o.weight_column, "-w") : -1;
    for (const std::string &s : o.set_columns) column_named(t, s.c_str(), "-s");
    for (const std::string &s : o.ignored_columns) column_named(t, s.c_str(), "-i");
    const std::string &cname = t.header[d->class_col];
    if (listed(o.set_columns, cname) || listed(o.ignored_columns, cname) ||
        (o.weight_column && cname == o.weight_column))
        fatal("%s:%d: the class column '%s' cannot also be a set, ignored or weight column",
              t.file.c_str(), t.header_line, cname.c_str());
    check_weights(t, d->weight_col);
    read_classes(t, d);
    for (size_t c = 0; c < t.ncols(); c++) {
        if (c == d->class_col || (long)c == d->weight_col || listed(o.ignored_columns, t.header[c]))
            continue;
        d->attrs.emplace_back();
        d->attrs.back().col = c;
        d->attrs.back().kind = listed(o.set_columns, t.header[c]) ? SET : CONTINUOUS;
        d->attrs.back().plain = true;
    }
    std::vector<csv_attr_t *> columns;
    for (csv_attr_t &a : d->attrs) columns.push_back(&a);
    read_columns(t, columns);
    map_names(t, d);
    // Rounded per class, a small table can leave one of the two parts empty.
    size_t drawn = split_rows(d, o.holdout), n = t.nrows();
    if (o.holdout > 0 && (drawn == 0 || drawn == n))
        warning("%s: -x %g puts %s of the %zu rows in the test part", t.file.c_str(), o.holdout,
                drawn ? "every one" : "none", n);
}

// ---- writing ----

void write_csv_names(FILE *fp, const csv_dataset_t &d) {
    fputs(d.map_lines.c_str(), fp);
    for (size_t k = 0; k < d.class_written.size(); k++)
        fprintf(fp, "%s%s", k ? ", " : "", d.class_written[k].c_str());
    fputs(".\n", fp);
    for (const csv_attr_t &a : d.attrs) {
        fprintf(fp, "%s: ", written_form(a.name).c_str());
        if (a.kind == CONTINUOUS)
            fputs("continuous", fp);
        else if (a.kind == SET)
            fputs("set", fp);
        else if (a.values.empty())
            fputs("symbolic", fp);
        for (size_t k = 0; a.kind == SYMBOL && k < a.values.size(); k++)
            fprintf(fp, "%s%s", k ? ", " : "", a.written[k].c_str());
        fputs(".\n", fp);
    }
}

static void put_field(std::string *out, const csv_attr_t &a, std::string_view f, size_t r) {
    if (a.kind == SYMBOL) {
        if (a.codes[r] < 0)
            *out += '?';
        else
            out->append(a.written[(size_t)a.codes[r]]);
    } else if (missing_field(f)) {
        *out += '?';
    } else if (a.kind == CONTINUOUS) {
        if (a.plain)
            out->append(f);
        else
            put_number(out, f);
    } else {
        bool first = true;
        for_each_member(f, [&](std::string_view w) {
            if (!first) *out += ' ';
            first = false;
            out->append(a.written[(size_t)a.slots[value_slot(a, w)]]);
        });
    }
}

// Rows are made in a buffer that is written whenever it holds a block.
void write_csv_data(FILE *fp, const text_table_t &t, const csv_dataset_t &d, int part) {
    std::string out;
    out.reserve(1 << 17);
    for (size_t r = 0; r < t.nrows(); r++) {
        if (d.in_test[r] != part) continue;
        for (const csv_attr_t &a : d.attrs) {
            put_field(&out, a, t.field(r, a.col), r);
            out += ", ";
        }
        if (d.labels[r] < 0)
            out += '?';
        else
            out.append(d.class_written[(size_t)d.labels[r]]);
        if (d.weight_col >= 0) {
            out += " : ";
            put_number(&out, t.field(r, (size_t)d.weight_col));
        }
        out += ".\n";
        if (out.size() >= (1 << 16) || r + 1 == t.nrows()) {
            fwrite(out.data(), 1, out.size(), fp);
            out.clear();
        }
    }
    fwrite(out.data(), 1, out.size(), fp);
}
