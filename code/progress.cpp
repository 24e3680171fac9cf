// Progress of the learner and the status line drawn from it. Between progress_begin and
// progress_end, Now holds where learning stands and every report hands it to Progress_hook;
// the status line keeps the text it last drew and whether that text is on the terminal now.
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#include "progress.h"
#include "mdb_count.h"
#include "trace.h"

progress_f Progress_hook = nullptr;

static progress_t Now;
static int Active = 0;
static int Class_base = 0; // rules of the classes learned before the current one
static double Started = 0;

static double wall_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static void send() {
    if (!Progress_hook) return;
    Now.elapsed = wall_seconds() - Started;
    Progress_hook(&Now);
}

void progress_begin() {
    Active = Progress_hook != nullptr;
    if (!Active) return;
    memset(&Now, 0, sizeof Now);
    Now.class_name = "";
    Class_base = 0;
    Started = wall_seconds();
    send();
}

void progress_class(int k, int n, symbol_t *cl, int rules_before, int estimating) {
    if (!Active) return;
    Now.klass = k;
    Now.n_classes = n;
    Now.class_name = cl->name;
    Now.rules = Class_base = rules_before;
    Now.estimating = estimating;
    Now.pass = Now.n_passes = 0;
    Now.to_cover = 0;
}

void progress_pass(int pass, int n_passes) {
    if (!Active) return;
    Now.pass = pass;
    Now.n_passes = n_passes;
}

void progress_step(int class_rules, symbol_t *cl, DATA *data) {
    if (!Active) return;
    ex_count_t p, n;
    count_class_freq(cl, data, &p, &n);
    Now.rules = Class_base + class_rules;
    Now.to_cover = p;
    send();
}

void progress_end() {
    if (!Active) return;
    Now.done = 1;
    send();
    Active = 0;
}

static const char *count_text(char *buf, size_t size, double x) {
    snprintf(buf, size, x == (double)(long long)x && x < 1e15 ? "%.0f" : "%g", x);
    return buf;
}

void format_progress(char *buf, size_t size, const progress_t *p) {
    char cover[32], pass[48];
    const char *rules = p->rules == 1 ? "rule" : "rules";
    count_text(cover, sizeof cover, p->to_cover);
    if (p->pass == 0)
        snprintf(pass, sizeof pass, "covering pass");
    else
        snprintf(pass, sizeof pass, "pass %d of %d", p->pass, p->n_passes);
    if (p->done)
        snprintf(buf, size, "learned %d %s in %.1f s", p->rules, rules, p->elapsed);
    else if (p->klass == 0)
        snprintf(buf, size, "counting classes, %.1f s", p->elapsed);
    else if (p->estimating)
        snprintf(buf, size, "ordering classes, class %d of %d (%s): %d %s, %s to cover, %.1f s",
                 p->klass, p->n_classes, p->class_name, p->rules, rules, cover, p->elapsed);
    else
        snprintf(buf, size, "class %d of %d (%s), %s: %d %s, %s to cover, %.1f s", p->klass,
                 p->n_classes, p->class_name, pass, p->rules, rules, cover, p->elapsed);
}

int progress_due(progress_gate_t *g, const progress_t *p, double interval) {
    if (!p->done && g->shown && p->elapsed - g->shown_at < interval) return 0;
    g->shown = 1;
    g->shown_at = p->elapsed;
    return 1;
}

// ---- the status line ----

static progress_gate_t Gate;
static char Line[512];
static int Width = 80; // columns of the terminal; the line stays below them
static int Drawn = 0;  // the line is on the terminal
static int Stepped_aside = 0;
static int Stdout_shares = 0; // trace lines go to a terminal as well

static void draw() {
    fprintf(stderr, "\r%.*s\033[K", Width - 1, Line);
    fflush(stderr);
    Drawn = 1;
}

static void erase() {
    if (!Drawn) return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
    Drawn = 0;
}

static void status_report(const progress_t *p) {
    if (p->done) {
        erase();
        return;
    }
    if (!progress_due(&Gate, p, 0.25)) return;
    format_progress(Line, sizeof Line, p);
    draw();
}

// A trace line takes the line's place and the line comes back under it; a diagnostic only
// takes its place, until the next report draws it again.
static void status_aside(int phase) {
    if (phase == TRACE_BEFORE) {
        Stepped_aside = Drawn && Stdout_shares;
        if (Stepped_aside) erase();
    } else if (phase == TRACE_AFTER) {
        if (Stepped_aside) draw();
        Stepped_aside = 0;
    } else {
        erase();
    }
}

int start_status_line() {
    if (Trace_level > SUMM || !isatty(STDERR_FILENO)) return 0;
    struct winsize ws;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) Width = ws.ws_col;
    Stdout_shares = isatty(STDOUT_FILENO);
    Progress_hook = status_report;
    Trace_aside = status_aside;
    return 1;
}
