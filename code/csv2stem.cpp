// The CSV reader of csv2stem: libcsv splits the fields; this file feeds it one line at a time,
// so that each row knows the line it starts on, and checks what libcsv takes as it comes (the
// field count of each row, binary bytes, the header).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <csv.h>
#include <string>
#include <vector>
#include "csv2stem.h"
#include "error.h"

namespace {
struct reader_t {
    text_table_t *t;
    int line = 0;       // the line being fed
    int row_start = -1; // the line the current row started on, -1 between rows
    size_t fields = 0;  // fields of the current row so far
    bool header_done = false;
};
} // namespace

static void on_field(void *s, size_t len, void *data) {
    reader_t *r = static_cast<reader_t *>(data);
    text_table_t *t = r->t;
    if (!r->header_done) {
        t->header.emplace_back(static_cast<const char *>(s), len);
    } else {
        t->bytes.insert(t->bytes.end(), static_cast<const char *>(s),
                        static_cast<const char *>(s) + len);
        t->ends.push_back(t->bytes.size());
    }
    r->fields++;
}

static void on_row_end(int, void *data) {
    reader_t *r = static_cast<reader_t *>(data);
    text_table_t *t = r->t;
    if (!r->header_done) {
        r->header_done = true;
        t->header_line = r->row_start;
    } else if (r->fields != t->ncols()) {
        fatal("%s:%d: expected %zu fields, saw %zu", t->file.c_str(), r->row_start, t->ncols(),
              r->fields);
    } else {
        t->row_line.push_back(r->row_start);
    }
    r->fields = 0;
    r->row_start = -1;
}

static std::vector<char> file_bytes(const char *file) {
    FILE *fp = fopen(file, "rb");
    if (!fp) fatal("can't open %s: %s", file, strerror(errno));
    std::vector<char> buf;
    size_t got = 0;
    do {
        buf.resize(got + (1 << 20) + buf.size() / 2);
        got += fread(buf.data() + got, 1, buf.size() - got, fp);
    } while (got == buf.size());
    if (ferror(fp)) fatal("can't read %s: %s", file, strerror(errno));
    fclose(fp);
    buf.resize(got);
    return buf;
}

// The end of the line starting at p (just past its newline, or the end of the input); a byte
// that no text holds ends the program.
static const char *line_end(const char *p, const char *end, const reader_t &r) {
    for (; p < end; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') continue;
        if (c == '\n') return p + 1;
        fatal("%s:%d: binary data (the byte 0x%02x), not a CSV file", r.t->file.c_str(), r.line, c);
    }
    return end;
}

static bool blank_line(const char *p, const char *e) {
    for (; p < e; p++)
        if (*p != '\n' && *p != '\r') return false;
    return true;
}

static int is_blank(unsigned char c) {
    return c == ' ' || c == '\t';
}
static int is_space_only(unsigned char c) {
    return c == ' ';
}

static void parse_failed(const reader_t &r, struct csv_parser *p, bool at_end) {
    int e = csv_error(p);
    if (e == CSV_EPARSE)
        fatal("%s:%d: %s", r.t->file.c_str(), at_end ? r.row_start : r.line,
              at_end ? "a quoted field is not closed"
                     : "a quote stands inside an unquoted field "
                       "or after a closing quote");
    fatal("%s:%d: %s", r.t->file.c_str(), r.line, csv_strerror(e));
}

static void check_header(const text_table_t &t) {
    if (t.header.empty()) fatal("%s:1: the file is empty", t.file.c_str());
    for (const std::string &h : t.header)
        if (!number_field(h)) return;
    fatal("%s:%d: no header: the first row holds only numbers", t.file.c_str(), t.header_line);
}

void read_csv_table(const char *file, unsigned char delim, text_table_t *t) {
    t->file = file;
    std::vector<char> buf = file_bytes(file);
    const char *p = buf.data(), *end = p + buf.size();
    if (buf.size() >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    struct csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) fatal("out of memory");
    csv_set_delim(&parser, delim);
    csv_set_space_func(&parser, delim == '\t' ? is_space_only : is_blank);
    reader_t r;
    r.t = t;
    t->bytes.reserve(buf.size());
    while (p < end) {
        r.line++;
        const char *e = line_end(p, end, r);
        if (r.row_start < 0 && !blank_line(p, e)) r.row_start = r.line;
        if (csv_parse(&parser, p, (size_t)(e - p), on_field, on_row_end, &r) != (size_t)(e - p))
            parse_failed(r, &parser, false);
        p = e;
    }
    if (csv_fini(&parser, on_field, on_row_end, &r) != 0) parse_failed(r, &parser, true);
    csv_free(&parser);
    check_header(*t);
}
