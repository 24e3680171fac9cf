// The tokenizer: one open input with one character of lookahead, read in full mode (names,
// quoted names, numbers, punctuation, comments) or word mode (white-space separated words).
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include "lex.h"
#include "error.h"
#include "intern.h"
#include "memory.h"
#include "workers.h"

static FILE *lex_fp = nullptr;
static bool Borrowed_fp = false; // lex_fp belongs to the caller of lex_open_stream
static std::string lex_filename;
static int &lex_lineno = Input_pos.line; // published for the located reports
static atom_t token = {nullptr, 0};
// Standard input is closed by lex_close; a later open of it reads an empty input.
static bool Stdin_closed = false;

// The token text. It starts at 1024 bytes and doubles whenever a token needs more.
static char *Text = nullptr;
static size_t Text_cap = 0;

// The input is read in blocks into Buf. P points at the lookahead, the next character not
// yet consumed, and End just past the last character read, where a zero byte is kept as a
// sentinel: it belongs to no character class, so the scanning loops stop at End without a
// bounds test and only then ask for more input. P == End with nothing left is end of input.
// Before each token the buffer is refilled when fewer than Window characters are left, so a
// token shorter than that is scanned with no refill at all.
static const size_t Block = 1 << 18;
static const size_t Window = 64;
// While the records of each block are scanned ahead side by side (see scan_ahead), blocks
// are larger, so that each part of one is worth a thread.
static bool Ahead_on = false;
static const size_t Ahead_block = 1 << 21;
static void scan_ahead();
static void room_for_block(size_t size);
static unsigned char No_input[1] = {0};
static unsigned char *Buf = nullptr;
static unsigned char *P = No_input, *End = No_input;
static bool At_eof = true;
static long long Dropped = 0; // bytes of the input consumed and dropped from Buf

// Character classes of the POSIX locale, indexed by character + 1 (so EOF is 0).
enum { C_SPACE = 1, C_ALPHA = 2, C_DIGIT = 4, C_PUNCT = 8, C_RUN = 16, C_WORD = 32, C_NAME = 64 };

struct char_classes {
    unsigned char c[257];
    constexpr char_classes() : c() {
        for (int ch = 0; ch < 256; ch++) {
            unsigned char k = 0;
            if (ch == ' ' || (ch >= '\t' && ch <= '\r')) k |= C_SPACE;
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) k |= C_ALPHA;
            if (ch >= '0' && ch <= '9') k |= C_DIGIT;
            if ((k & (C_ALPHA | C_DIGIT)) || ch == '_') k |= C_NAME;
            bool graph = ch > ' ' && ch < 127;
            if (graph && !(k & (C_ALPHA | C_DIGIT))) k |= C_PUNCT;
            // Punctuation runs stop at the one-character tokens and at the quote.
            if ((k & C_PUNCT) && !strchr_c(",.()?'", ch)) k |= C_RUN;
            // Words stop at the period, the comma and white space.
            if (graph && ch != '.' && ch != ',') k |= C_WORD;
            c[ch + 1] = k;
        }
    }
    static constexpr bool strchr_c(const char *s, int ch) {
        for (; *s; s++)
            if (*s == ch) return true;
        return false;
    }
};
static constexpr char_classes Classes_of_chars;

static inline int char_class(int ch) {
    return Classes_of_chars.c[ch + 1];
}

// Reads the next block of input after the characters still unconsumed (from P to End, at
// most Window of them), which move to the front of Buf; false when nothing more came.
static bool more() {
    if (At_eof) return false;
    size_t keep = (size_t)(End - P);
    Dropped += P - Buf;
    memmove(Buf, P, keep);
    P = Buf;
    size_t got = lex_fp ? fread(Buf + keep, 1, Ahead_on ? Ahead_block : Block, lex_fp) : 0;
    End = Buf + keep + got;
    *End = 0;
    if (got == 0) At_eof = true;
    scan_ahead();
    return got > 0;
}

static inline void fill_window() {
    if ((size_t)(End - P) < Window) more();
}

// The lookahead after making sure that the character after it is in Buf too.
static inline const unsigned char *with_next() {
    if (P + 1 >= End) more();
    return P;
}

static void grow_text(size_t need) {
    size_t cap = Text_cap ? Text_cap : 1024;
    while (cap < need) cap *= 2;
    char *t = static_cast<char *>(safe_calloc(cap, 1));
    if (Text) {
        memcpy(t, Text, Text_cap);
        safe_free(Text);
    }
    Text = t;
    Text_cap = cap;
}

// Appends the characters from P to p to the len characters in Text.
static void add_text(size_t &len, const unsigned char *p) {
    size_t n = (size_t)(p - P);
    if (len + n >= Text_cap) grow_text(len + n + 1);
    memcpy(Text + len, P, n);
    len += n;
    P = const_cast<unsigned char *>(p);
}

// The run of characters of the classes in mask that starts at the lookahead, interned. A
// short run within the buffer is copied in one fixed-size move (Buf has room to read past
// its end).
static atom_t *run_token(int mask) {
    size_t len = 0;
    uint32_t h = 0;
    const unsigned char *q = P;
    while (char_class(*q) & mask) h = intern_hash_step(h, (char)*q++);
    if (q < End && q - P < 16) {
        memcpy(Text, P, 16);
        Text[q - P] = '\0';
        P = const_cast<unsigned char *>(q);
        token.nom = intern_hashed(Text, h);
        return &token;
    }
    h = 0;
    for (;;) {
        const unsigned char *p = P;
        while (char_class(*p) & mask) h = intern_hash_step(h, (char)*p++);
        add_text(len, p);
        if (p < End || !more()) break;
    }
    Text[len] = '\0';
    token.nom = intern_hashed(Text, h);
    return &token;
}

static atom_t *one_char_token() {
    token.nom = intern_char((char)*P++);
    return &token;
}

// The lookahead is the opening quote. Reads up to the closing quote, which is consumed;
// a newline or end of input ends the name early, with an error, and stays as lookahead.
static atom_t *quoted_token() {
    size_t len = 0;
    P++;
    int ch;
    for (;;) {
        const unsigned char *p = P;
        while (p < End && *p != '\'' && *p != '\n') p++;
        add_text(len, p);
        if (p < End) {
            ch = *p;
            break;
        }
        if (!more()) {
            ch = EOF;
            break;
        }
    }
    Text[len] = '\0';
    if (ch == '\'')
        P++;
    else
        lex_error("missing close quote for '%8s...'", Text);
    token.nom = intern(Text);
    return &token;
}

// Skips a comment up to, not including, the next newline.
static void skip_comment() {
    for (;;) {
        void *nl = memchr(P, '\n', (size_t)(End - P));
        if (nl) {
            P = static_cast<unsigned char *>(nl);
            return;
        }
        P = End;
        if (!more()) return;
    }
}

// Skips white space, counting newlines; returns the lookahead, or EOF at end of input.
static inline int skip_space() {
    for (;;) {
        const unsigned char *p = P;
        int lines = 0;
        while (char_class(*p) & C_SPACE) lines += *p++ == '\n';
        lex_lineno += lines;
        P = const_cast<unsigned char *>(p);
        if (p < End) return *p;
        if (!more()) return EOF;
    }
}

// The lookahead is a character that no token may start with: reported and skipped.
static void illegal_char() {
    error("illegal char %c at line %d", *P, lex_lineno);
    P++;
}

static inline bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}

// The place values of the fraction digits as the reader takes them: 1 divided by 10, k times,
// rounded to single precision after each division. They reach 0 long before the last entry,
// which stands for every later digit.
// digit[k][d] is the term that fraction digit k adds, d times its place value, as the reader
// rounds the product.
struct place_values {
    static const int n = 64;
    float place[n];
    float digit[8][10];
    place_values() {
        place[0] = 1;
        for (int k = 1; k < n; k++) place[k] = place[k - 1] / 10.0f;
        for (int k = 0; k < 8; k++)
            for (int d = 0; d < 10; d++) digit[k][d] = (float)d * place[k];
    }
};
static const place_values Places;

// The number that starts at the digit in.cur(), accumulated in single precision with every
// intermediate rounded; the exponent's power of ten is taken in double precision. The input
// In gives the current character (cur), consumes it and gives the next (next), and shows
// the character after the current one without consuming anything (after). On return the
// current character is the first one that is not part of the number.
template <class In>
static float scan_number(In &in) {
    int ch = in.cur();
    // While the integer part stays below 2^24 every step is exact in single precision, so it
    // is accumulated as an integer, with the same result.
    uint32_t whole = 0;
    while (is_digit(ch) && whole < 1677721) {
        whole = whole * 10 + (uint32_t)(ch - '0');
        ch = in.next();
    }
    float n = (float)whole;
    while (is_digit(ch)) {
        n = n * 10.0f + (float)(ch - '0');
        ch = in.next();
    }
    if (ch == '.') {
        // A period not followed by a digit is the next token, and no exponent is read.
        if (!is_digit(in.after())) return n;
        ch = in.next();
        for (int k = 1; is_digit(ch); k++) {
            n = n + (float)(ch - '0') * Places.place[k < Places.n ? k : Places.n - 1];
            ch = in.next();
        }
    }
    if (ch == 'e' || ch == 'E') {
        ch = in.next();
        bool neg_exp = false;
        if (ch == '+' || ch == '-') {
            neg_exp = ch == '-';
            ch = in.next();
        }
        float e = 0;
        while (is_digit(ch)) {
            e = e * 10.0f + (float)(ch - '0');
            ch = in.next();
        }
        n = (float)((double)n * pow(10.0, neg_exp ? -(double)e : (double)e));
    }
    return n;
}

// ---- numbers of a few digits, eight characters at a time ----
// A word of eight characters in text order (the first in the low byte).
static inline uint64_t eight_chars(const unsigned char *p) {
    uint64_t x;
    memcpy(&x, p, sizeof x);
    return x;
}

// How many of the eight characters in x, from the first, are digits before the first one
// that is not (8 when all are). A byte b is a digit when both b and b + 6 have the high
// nibble 3; a carry out of a byte comes only from a non-digit, so it can spoil only the bytes
// after the first non-digit, which are not counted.
static inline int digit_run(uint64_t x) {
    const uint64_t hi = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
    uint64_t odd = ((x & hi) ^ threes) | (((x + 0x0606060606060606ull) & hi) ^ threes);
    uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t marks = (((odd & low7) + low7) | odd) & 0x8080808080808080ull;
    return marks ? __builtin_ctzll(marks) / 8 : 8;
}

// The value of the first len digits (1 to 7) of x.
static inline uint32_t digits_value(uint64_t x, int len) {
    // The digits move to the last places of the word, behind leading zeros; then pairs,
    // fours and the eight are combined (10 * first + second at each step).
    uint64_t v = (x - 0x3030303030303030ull) << (8 * (8 - len));
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return (uint32_t)(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

// scan_number for a number in the input buffer of at most seven integer digits and seven
// fraction digits and no exponent, with the same value: the integer part is exact, and the
// fraction adds each digit's term in turn. Returns the end of the number, or null
// for any other number. The buffer has room to read eight characters past its end.
static const unsigned char *short_number(const unsigned char *p, float *value) {
    uint64_t x = eight_chars(p);
    int len = digit_run(x);
    if (len == 8) return nullptr;
    float n = (float)digits_value(x, len);
    p += len;
    if (*p == '.') {
        uint64_t f = eight_chars(p + 1);
        int flen = digit_run(f);
        if (flen == 8) return nullptr;
        if (flen > 0) {
            uint64_t d = f - 0x3030303030303030ull;
            for (int k = 1; k <= flen; k++, d >>= 8) n = n + Places.digit[k][d & 0xFF];
            p += 1 + flen;
        }
    }
    if ((*p | 0x20) == 'e') return nullptr;
    *value = n;
    return p;
}

// The input buffer as a source for scan_number; the lookahead is the current character,
// and the sentinel at the end of the input ends the number.
struct buffer_input {
    int cur() { return *P; }
    int next() {
        if (++P == End) more();
        return *P;
    }
    int after() { return with_next()[1]; }
};

// A zero-terminated text as a source for scan_number; the terminator ends the number.
struct text_input {
    const char *p;
    int cur() { return (unsigned char)*p; }
    int next() { return (unsigned char)*++p; }
    int after() { return (unsigned char)p[1]; }
};

// A number within the window is scanned in place; one that may go on past it (a number of
// more than Window characters) is scanned again from its start with refills.
static atom_t *number_token(bool negative) {
    text_input fast = {reinterpret_cast<const char *>(P)};
    float n = scan_number(fast);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(fast.p);
    if (q + 1 < End || At_eof) {
        P = const_cast<unsigned char *>(q);
    } else {
        buffer_input in;
        n = scan_number(in);
    }
    token.num = negative ? -n : n;
    return &token;
}

float lex_number_value(const char *text, int *ok) {
    text_input in = {text};
    bool negative = *in.p == '-';
    if (negative) in.p++;
    if (!is_digit(in.cur())) {
        if (ok) *ok = 0;
        return 0;
    }
    float n = scan_number(in);
    if (ok) *ok = *in.p == '\0';
    return negative ? -n : n;
}

// ---- plain records ----
// The scan of a plain record looks at the buffer alone: the sentinel at End belongs to no
// token, so a record that runs past the buffer fails to scan, as does one whose period is the
// last character buffered (the character after it could make a number of the label). What
// the reader would intern or report is left to lex_take_plain_record and plain_symbol, or to
// the token-by-token reading of a record that does not scan.
// The run of characters of the classes in mask that starts at p, as a name token.
static const unsigned char *plain_run(const unsigned char *p, int mask, plain_token_t *t) {
    const unsigned char *q = p;
    uint32_t h = 0;
    while (char_class(*q) & mask) h = intern_hash_step(h, (char)*q++);
    t->kind = PLAIN_NAME;
    t->text = reinterpret_cast<const char *>(p);
    t->len = (uint32_t)(q - p);
    t->hash = h;
    return q;
}

// The token that starts at p, or null when no plain token does.
static const unsigned char *plain_token(const unsigned char *p, bool word, plain_token_t *t) {
    int ch = *p;
    int k = char_class(ch);
    if (word) return (k & C_WORD) && ch != '\'' ? plain_run(p, C_WORD, t) : nullptr;
    if ((k & C_ALPHA) || ch == '_') return plain_run(p, C_NAME, t);
    if (ch == '?') {
        t->kind = PLAIN_QMARK;
        return p + 1;
    }
    bool negative = ch == '-';
    if (negative) ch = *++p;
    if (!is_digit(ch)) return nullptr;
    float n;
    const unsigned char *q = short_number(p, &n);
    if (!q) {
        text_input in = {reinterpret_cast<const char *>(p)};
        n = scan_number(in);
        q = reinterpret_cast<const unsigned char *>(in.p);
    }
    t->kind = PLAIN_NUMBER;
    t->num = negative ? -n : n;
    return q;
}

// The record from p on: its end (just past its period), the newlines up to it, its weight (1
// when it has none) and its tokens in toks[0] to toks[*n - 1]; null when no plain record of at
// most max tokens starts at p. A weight is taken only when it is a number that the reader
// takes without a message (finite, not below 0). It looks at nothing but the bytes from p to
// End (and whether the input ends there).
static const unsigned char *scan_record(const unsigned char *p, bool first_word, int max,
                                        plain_token_t *toks, int *n, int *lines, float *weight) {
    int nl = 0;
    *weight = 1;
    for (int k = 0; k < max; k++) {
        while (char_class(*p) & C_SPACE) nl += *p++ == '\n';
        p = plain_token(p, k == 0 && first_word, &toks[k]);
        if (!p) return nullptr;
        while (char_class(*p) & C_SPACE) nl += *p++ == '\n';
        if (*p == ',') {
            p++;
            continue;
        }
        // The colon is a token of its own only when no punctuation run goes on after it.
        if (*p == ':' && !(char_class(p[1]) & C_RUN)) {
            p++;
            while (char_class(*p) & C_SPACE) nl += *p++ == '\n';
            plain_token_t w;
            p = plain_token(p, false, &w);
            if (!p || w.kind != PLAIN_NUMBER || !std::isfinite(w.num) || w.num < 0) return nullptr;
            *weight = w.num;
            while (char_class(*p) & C_SPACE) nl += *p++ == '\n';
        }
        if (*p != '.' || (p + 1 >= End && !At_eof)) return nullptr;
        *n = k + 1;
        *lines = nl;
        return p + 1;
    }
    return nullptr;
}

// Room for max more tokens after the first used ones of toks.
static plain_token_t *token_room(std::vector<plain_token_t> &toks, size_t used, int max) {
    if (toks.size() < used + (size_t)max) toks.resize(2 * (used + (size_t)max));
    return toks.data() + used;
}

// A record scanned ahead: where it starts and ends, its newlines, and its tokens (from the
// first, in its part's tokens).
struct ahead_record {
    const unsigned char *start, *end;
    int lines, n;
    float weight;
    size_t first;
    plain_built_t built; // what the builder gave for it
};

// One part of a block, scanned ahead on a thread of its own: the records that follow one
// another from the part's first newline (the block's start for the first part), a new chain
// starting at the next newline wherever none starts; records start in the part's bytes.
struct alignas(64) ahead_part { // a cache line of its own: each part writes its own
    std::vector<ahead_record> records;
    std::vector<plain_token_t> toks;
    size_t used = 0; // tokens of toks in use
};

// With more than one thread the reader asks for each block read to be scanned ahead: the
// block is cut into parts, whose records are scanned side by side. A record scanned ahead
// from the place where the reader stands is the very record lex_plain_record scans there,
// since that scan depends on the bytes from that place on alone, and nothing is read between
// the scan ahead and the reader's use of it (a block read scans its block anew). The reader
// then takes it, and scans itself wherever no record was scanned ahead.
static struct {
    bool first_word = false;
    int max = 0;
    const plain_builder_t *builder = nullptr;
    std::vector<ahead_part> parts;
    size_t part = 0, next = 0; // the reader's place in the records scanned ahead
} Ahead;

static void scan_part(void *, int t) {
    ahead_part &part = Ahead.parts[(size_t)t];
    part.records.clear();
    part.used = 0;
    size_t n = (size_t)(End - P), parts = Ahead.parts.size();
    const unsigned char *p = P + n * (size_t)t / parts, *stop = P + n * (size_t)(t + 1) / parts;
    if (t > 0) p = static_cast<const unsigned char *>(memchr(p, '\n', (size_t)(stop - p)));
    while (p && p < stop) {
        int lines = 0, n = 0;
        float weight = 1;
        plain_token_t *toks = token_room(part.toks, part.used, Ahead.max);
        const unsigned char *e =
            scan_record(p, Ahead.first_word, Ahead.max, toks, &n, &lines, &weight);
        if (e) {
            plain_built_t built = {nullptr, nullptr, 0};
            if (Ahead.builder) built = Ahead.builder->build(t, toks, n, weight);
            part.records.push_back({p, e, lines, n, weight, part.used, built});
            part.used += (size_t)n;
            p = e;
        } else {
            p = static_cast<const unsigned char *>(memchr(p + 1, '\n', (size_t)(stop - p - 1)));
        }
    }
}

static void scan_ahead() {
    Ahead.part = Ahead.next = 0;
    if (!Ahead_on) return;
    if (!side_by_side_possible()) {
        for (ahead_part &part : Ahead.parts) part.records.clear();
        return;
    }
    Ahead.parts.resize((size_t)N_threads * 2);
    if (Ahead.builder) Ahead.builder->start((int)Ahead.parts.size(), End - P);
    run_side_by_side((int)Ahead.parts.size(), scan_part, nullptr);
}

void lex_scan_ahead(int first_word, int max, const plain_builder_t *builder) {
    if (!side_by_side_possible()) return;
    room_for_block(Ahead_block);
    Ahead_on = true;
    Ahead.first_word = first_word;
    Ahead.max = max;
    Ahead.builder = builder;
    scan_ahead();
}

// The record scanned ahead that starts at the lookahead, if any; the records before it are
// passed over for good, since the reader only moves on.
static const ahead_record *ahead_at_lookahead() {
    while (Ahead.part < Ahead.parts.size()) {
        const std::vector<ahead_record> &r = Ahead.parts[Ahead.part].records;
        while (Ahead.next < r.size() && r[Ahead.next].start < P) Ahead.next++;
        if (Ahead.next < r.size()) return r[Ahead.next].start == P ? &r[Ahead.next] : nullptr;
        Ahead.part++;
        Ahead.next = 0;
    }
    return nullptr;
}

static const unsigned char *Plain_end = nullptr; // just past the period of the scanned record
static int Plain_lines = 0;                      // the newlines up to it
static std::vector<plain_token_t> Plain_toks;

const plain_token_t *lex_plain_record(int first_word, int max, int *n, float *weight,
                                      plain_built_t *built) {
    *built = {nullptr, nullptr, 0};
    if (Ahead_on && (bool)first_word == Ahead.first_word && max == Ahead.max) {
        if (const ahead_record *r = ahead_at_lookahead()) {
            Plain_end = r->end;
            Plain_lines = r->lines;
            *n = r->n;
            *weight = r->weight;
            *built = r->built;
            return &Ahead.parts[Ahead.part].toks[r->first];
        }
    }
    plain_token_t *toks = token_room(Plain_toks, 0, max);
    Plain_end = scan_record(P, first_word, max, toks, n, &Plain_lines, weight);
    return Plain_end ? toks : nullptr;
}

void lex_take_plain_record() {
    P = const_cast<unsigned char *>(Plain_end);
    lex_lineno += Plain_lines;
    token.nom = intern_char('.');
    token.num = 0;
}

symbol_t *plain_symbol(const plain_token_t *t) {
    size_t n = t->len;
    if (n < 16) {
        // The buffer has room to read past its end (see start_input).
        memcpy(Text, t->text, 16);
    } else {
        if (n >= Text_cap) grow_text(n + 1);
        memcpy(Text, t->text, n);
    }
    Text[n] = '\0';
    return intern_hashed(Text, t->hash);
}

static int Open_errno = 0;

FILE *open_for_reading(const char *name) {
    FILE *fp = fopen(name, "r");
    struct stat st;
    if (fp && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(fp);
        fp = nullptr;
        errno = EISDIR;
    }
    Open_errno = fp ? 0 : errno;
    return fp;
}

int open_failure_errno() {
    return Open_errno;
}

const char *open_failure_reason() {
    static char text[128];
    if (Open_errno == ENOENT || Open_errno == 0) return "";
    snprintf(text, sizeof text, ": %s", strerror(Open_errno));
    return text;
}

// Room in Buf for a block of size bytes, the characters kept over from the block before, the
// sentinel and the reads past it of a short run's copy; what Buf holds stays where it is
// relative to its start. The larger buffer of the scan ahead is made only when it is asked
// for, since a buffer once touched stays resident.
static size_t Buf_size = 0;

static void room_for_block(size_t size) {
    if (Buf_size >= size) return;
    size_t bytes = size + Window + 32;
    unsigned char *b = static_cast<unsigned char *>(safe_calloc(bytes, 1));
    if (Buf) {
        memcpy(b, Buf, Buf_size + Window + 32);
        P = b + (P - Buf);
        End = b + (End - Buf);
        safe_free(Buf);
    }
    Buf = b;
    Buf_size = size;
}

// Starts reading fp (null: an empty input) under the name shown in messages.
static void start_input(FILE *fp, const char *shown, bool borrowed) {
    lex_fp = fp;
    Borrowed_fp = borrowed;
    lex_filename = shown;
    Input_pos.file = lex_filename.c_str();
    lex_lineno = 1;
    if (!Text) grow_text(1024);
    room_for_block(Block);
    Ahead_on = false;
    Ahead.builder = nullptr;
    P = End = Buf;
    *End = 0;
    Dropped = 0;
    At_eof = false;
    more();
}

int lex_open(const char *name) {
    FILE *fp;
    if (name) {
        fp = open_for_reading(name);
        if (!fp) return 0;
    } else {
        fp = Stdin_closed ? nullptr : stdin;
    }
    start_input(fp, name ? name : "standard input", false);
    return 1;
}

void lex_open_stream(FILE *fp, const char *name) {
    start_input(fp, name, true);
}

void lex_close() {
    lex_lineno = 0;
    // What the scan ahead took goes back, so that it does not stay resident past the read.
    if (Ahead_on) {
        Ahead.parts = std::vector<ahead_part>();
        safe_free(Buf);
        Buf = nullptr;
        Buf_size = 0;
    }
    Ahead_on = false;
    Ahead.builder = nullptr;
    if (lex_fp && !Borrowed_fp) {
        if (lex_fp == stdin) Stdin_closed = true;
        fclose(lex_fp);
    }
    lex_fp = nullptr;
    P = End = No_input;
    At_eof = true;
}

long long lex_offset() {
    return P == No_input ? 0 : Dropped + (P - Buf);
}

long long lex_input_size() {
    struct stat st;
    if (!lex_fp || fstat(fileno(lex_fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return (long long)st.st_size;
}

atom_t *lex() {
    token.nom = nullptr;
    token.num = 0;
    for (;;) {
        int ch = skip_space();
        if (ch == EOF) return nullptr;
        fill_window();
        int k = char_class(ch);
        if ((k & C_ALPHA) || ch == '_') return run_token(C_NAME);
        if (k & C_DIGIT) return number_token(false);
        switch (ch) {
        case '\'':
            return quoted_token();
        case '%':
            skip_comment();
            continue;
        case '-':
            if (char_class(with_next()[1]) & C_DIGIT) {
                P++;
                return number_token(true);
            }
            // The "-" starts a punctuation run.
            return run_token(C_RUN);
        case ',':
        case '.':
        case '(':
        case ')':
        case '?':
            return one_char_token();
        }
        if (k & C_PUNCT) return run_token(C_RUN);
        illegal_char();
    }
}

int lex_skip(char c) {
    if (skip_space() != (unsigned char)c) return 0;
    token.nom = intern_char(c);
    token.num = 0;
    P++;
    return 1;
}

atom_t *lex_word() {
    token.nom = nullptr;
    token.num = 0;
    for (;;) {
        int ch = skip_space();
        if (ch == EOF) return nullptr;
        fill_window();
        if (ch == '.' || ch == ',') return one_char_token();
        if (ch == '\'') return quoted_token();
        if (char_class(ch) & C_WORD) return run_token(C_WORD);
        illegal_char();
    }
}

// At end of input the safe forms report it and yield a period, so that a reader's loop
// waiting for the period ends.
static atom_t *premature_end() {
    lex_error("premature end of file");
    token.nom = intern_char('.');
    token.num = 0;
    return &token;
}

atom_t *safe_lex() {
    atom_t *t = lex();
    return t ? t : premature_end();
}

atom_t *safe_lex_word() {
    atom_t *t = lex_word();
    return t ? t : premature_end();
}

void lex_verify(const atom_t *tok, const symbol_t *s) {
    if (tok->nom == s) return;
    char num[64];
    const char *seen = tok->nom ? tok->nom->name : num;
    if (!tok->nom) snprintf(num, sizeof num, "%g", (double)tok->num);
    lex_error("expected the token '%s' but saw '%s'", s->name, seen);
}

atom_t *last_lex() {
    return &token;
}

int lex_line() {
    return lex_lineno;
}

const char *lex_file() {
    return lex_filename.c_str();
}
