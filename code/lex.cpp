// The tokenizer: one open input with one character of lookahead, read in full mode (names,
// quoted names, numbers, punctuation, comments) or word mode (white-space separated words).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "lex.h"
#include "error.h"
#include "intern.h"
#include "memory.h"

static FILE *lex_fp = nullptr;
static std::string lex_filename;
static int lex_ch = EOF;
static int &lex_lineno = Input_pos.line; // published for the located reports
static atom_t token = {nullptr, 0};
// Standard input is closed by lex_close; a later open of it reads an empty input.
static bool Stdin_closed = false;

// The token text. It starts at 1024 bytes and doubles whenever a token needs more.
static char *Text = nullptr;
static size_t Text_cap = 0;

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

static inline int next_char() {
    return lex_fp ? getc_unlocked(lex_fp) : EOF;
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

// Appends to the len characters already in Text (whose hash is h) the run of characters of
// the classes in mask that starts at the lookahead, and returns the interned text. A
// lookahead of the run is a character, so the input is open while the loop runs.
static atom_t *run_token(int mask, size_t len, uint32_t h) {
    FILE *fp = lex_fp;
    char *text = Text;
    size_t cap = Text_cap;
    int ch = lex_ch;
    while (char_class(ch) & mask) {
        if (len + 1 >= cap) {
            grow_text(len + 2);
            text = Text;
            cap = Text_cap;
        }
        text[len++] = (char)ch;
        h = intern_hash_step(h, (char)ch);
        ch = getc_unlocked(fp);
    }
    text[len] = '\0';
    lex_ch = ch;
    token.nom = intern_hashed(text, h);
    return &token;
}

static atom_t *one_char_token() {
    token.nom = intern_char((char)lex_ch);
    lex_ch = next_char();
    return &token;
}

// The lookahead is the opening quote. Reads up to the closing quote, which is consumed;
// a newline or end of input ends the name early, with an error, and stays as lookahead.
static atom_t *quoted_token() {
    size_t len = 0;
    int ch = next_char();
    while (ch != '\'' && ch != '\n' && ch != EOF) {
        if (len + 1 >= Text_cap) grow_text(len + 2);
        Text[len++] = (char)ch;
        ch = next_char();
    }
    Text[len] = '\0';
    if (ch == '\'') {
        ch = next_char();
    } else {
        lex_error("missing close quote for '%8s...'", Text);
    }
    lex_ch = ch;
    token.nom = intern(Text);
    return &token;
}

// Skips white space, counting newlines; returns the lookahead. A white-space lookahead is a
// character, so the input is open while the loop runs.
static inline int skip_space() {
    int ch = lex_ch;
    if (!(char_class(ch) & C_SPACE)) return ch;
    FILE *fp = lex_fp;
    do {
        if (ch == '\n') lex_lineno++;
        ch = getc_unlocked(fp);
    } while (char_class(ch) & C_SPACE);
    lex_ch = ch;
    return ch;
}

static void illegal_char() {
    error("illegal char %c at line %d", lex_ch, lex_lineno);
    lex_ch = next_char();
}

static inline bool is_digit(int ch) {
    return ch >= '0' && ch <= '9';
}

// The number that starts at the digit in.cur(), accumulated in single precision with every
// intermediate rounded; the exponent's power of ten is taken in double precision. The input
// In gives the current character (cur), consumes it and gives the next (next), and shows
// the character after the current one without consuming anything (after). On return the
// current character is the first one that is not part of the number.
template <class In>
static float scan_number(In &in) {
    float n = 0;
    int ch = in.cur();
    while (is_digit(ch)) {
        n = n * 10.0f + (float)(ch - '0');
        ch = in.next();
    }
    if (ch == '.') {
        // A period not followed by a digit is the next token, and no exponent is read.
        if (!is_digit(in.after())) return n;
        ch = in.next();
        float place = 1;
        while (is_digit(ch)) {
            place = place / 10.0f;
            n = n + (float)(ch - '0') * place;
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

// The open input as a source for scan_number; the lookahead is the current character.
struct stream_input {
    int cur() { return lex_ch; }
    int next() { return lex_ch = next_char(); }
    int after() {
        int a = next_char();
        if (a != EOF) ungetc(a, lex_fp);
        return a;
    }
};

// A zero-terminated text as a source for scan_number; the terminator ends the number.
struct text_input {
    const char *p;
    int cur() { return (unsigned char)*p; }
    int next() { return (unsigned char)*++p; }
    int after() { return (unsigned char)p[1]; }
};

static atom_t *number_token(bool negative) {
    stream_input in;
    float n = scan_number(in);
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

int lex_open(const char *name) {
    FILE *fp;
    if (name) {
        fp = fopen(name, "r");
        if (!fp) return 0;
        setvbuf(fp, nullptr, _IOFBF, 1 << 16);
    } else {
        fp = Stdin_closed ? nullptr : stdin;
    }
    lex_fp = fp;
    lex_filename = name ? name : "standard input";
    Input_pos.file = lex_filename.c_str();
    lex_ch = next_char();
    lex_lineno = 1;
    return 1;
}

void lex_close() {
    lex_lineno = 0;
    if (lex_fp) {
        if (lex_fp == stdin) Stdin_closed = true;
        fclose(lex_fp);
    }
    lex_fp = nullptr;
    lex_ch = EOF;
}

atom_t *lex() {
    if (!Text) grow_text(1024);
    token.nom = nullptr;
    token.num = 0;
    for (;;) {
        int ch = skip_space();
        if (ch == EOF) return nullptr;
        int k = char_class(ch);
        if ((k & C_ALPHA) || ch == '_') return run_token(C_NAME, 0, 0);
        if (k & C_DIGIT) return number_token(false);
        switch (ch) {
        case '\'':
            return quoted_token();
        case '%':
            while (ch != '\n' && ch != EOF) ch = next_char();
            lex_ch = ch;
            continue;
        case '-':
            ch = next_char();
            if (char_class(ch) & C_DIGIT) {
                lex_ch = ch;
                return number_token(true);
            }
            // The "-" starts a punctuation run.
            lex_ch = ch;
            Text[0] = '-';
            return run_token(C_RUN, 1, intern_hash_step(0, '-'));
        case ',':
        case '.':
        case '(':
        case ')':
        case '?':
            return one_char_token();
        }
        if (k & C_PUNCT) return run_token(C_RUN, 0, 0);
        illegal_char();
    }
}

atom_t *lex_word() {
    if (!Text) grow_text(1024);
    token.nom = nullptr;
    token.num = 0;
    for (;;) {
        int ch = skip_space();
        if (ch == EOF) return nullptr;
        if (ch == '.' || ch == ',') return one_char_token();
        if (ch == '\'') return quoted_token();
        if (char_class(ch) & C_WORD) return run_token(C_WORD, 0, 0);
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
