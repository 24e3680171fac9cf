// The CSV reader of csv2stem: libcsv splits the fields; this file feeds it one line at a time,
// so that each row knows the line it starts on, and checks what libcsv takes as it comes (the
// field count of each row, binary bytes, the header).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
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

// The end of the line starting at p (just past its newline, or the end of the input); a byte
// that no text holds ends the program.
static const char *line_end(const char *p, const char *end, const reader_t &r, int line) {
    for (; p < end; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') continue;
        if (c == '\n') return p + 1;
        fatal("%s:%d: binary data (the byte 0x%02x), not a CSV file", r.t->file.c_str(), line, c);
    }
    return end;
}

static bool blank_line(const char *p, const char *e) {
    for (; p < e; p++)
        if (*p != '\n' && *p != '\r') return false;
    return true;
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

// Feeds the complete lines of buf[0, n) to the parser; returns where the incomplete last
// line starts (n when the input has ended, at_eof).
static size_t feed_lines(struct csv_parser *parser, reader_t *r, const char *buf, size_t n,
                         bool at_eof) {
    const char *p = buf, *end = buf + n;
    while (p < end) {
        const char *e = line_end(p, end, *r, r->line + 1);
        if (e[-1] != '\n' && !at_eof) break;
        r->line++;
        if (r->row_start < 0 && !blank_line(p, e)) r->row_start = r->line;
        if (csv_parse(parser, p, (size_t)(e - p), on_field, on_row_end, r) != (size_t)(e - p))
            parse_failed(*r, parser, false);
        p = e;
    }
    return (size_t)(p - buf);
}

// The input is read in blocks; a line that does not end in its block moves to the front.
void read_csv_table(const char *file, unsigned char delim, text_table_t *t) {
    t->file = file;
    FILE *fp = fopen(file, "rb");
    if (!fp) fatal("can't open %s: %s", file, strerror(errno));
    struct stat st;
    if (fstat(fileno(fp), &st) == 0 && st.st_size > 0) {
        t->bytes.reserve((size_t)st.st_size);
        t->ends.reserve((size_t)st.st_size / 4 + 16);
    }
    struct csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) fatal("out of memory");
    csv_set_delim(&parser, delim);
    if (delim == '\t') csv_set_space_func(&parser, is_space_only);
    reader_t r;
    r.t = t;
    std::vector<char> buf(1 << 20);
    size_t kept = 0;
    bool first = true, at_eof = false;
    while (!at_eof) {
        if (kept == buf.size()) buf.resize(buf.size() * 2);
        size_t got = fread(buf.data() + kept, 1, buf.size() - kept, fp);
        at_eof = got < buf.size() - kept;
        size_t n = kept + got, skip = 0;
        if (first && n >= 3 && memcmp(buf.data(), "\xEF\xBB\xBF", 3) == 0) skip = 3;
        first = false;
        size_t used = skip + feed_lines(&parser, &r, buf.data() + skip, n - skip, at_eof);
        memmove(buf.data(), buf.data() + used, n - used);
        kept = n - used;
    }
    if (ferror(fp)) fatal("can't read %s: %s", file, strerror(errno));
    fclose(fp);
    if (csv_fini(&parser, on_field, on_row_end, &r) != 0) parse_failed(r, &parser, true);
    csv_free(&parser);
    check_header(*t);
}
