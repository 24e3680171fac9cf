// The frame shared by the programs: file names formed from a stem, the help text with its
// header (whose lines are printed once per process), option and operand handling, inputs, the
// output files (a target is replaced only by a complete copy; a pending temporary file never
// outlives the process) and the check of standard output at the end of every run.
#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <string>
#include "mainaux.h"
#include "extras.h"
#include "memory.h"
#include "error.h"
#include "concept.h"
#include "lex.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "trace.h"
#include <unistd.h>

static int gave_help = 0;

char *add_ext(const char *str, const char *ext) {
    size_t ls = strlen(str), le = strlen(ext);
    char *s = static_cast<char *>(safe_calloc(ls + le + 1, 1));
    memcpy(s, str, ls);
    memcpy(s + ls, ext, le);
    return s;
}

void give_help() {
    printf("Program: %s --- %s\n\n", Program, Version);
    if (gave_help) return;
    for (const char **l = Help_str; *l; l++) printf("%s\n", *l);
    printf(
        "\nexit status: 0 done; 1 a fatal error; 2 done, but the inputs held errors (counted)\n");
    gave_help = 1;
}

// Anything after the stem would be ignored (an option there is no option to getopt, which
// stops at the stem), so the run ends before it reads or writes anything.
static void refuse_extra_args(int argc, char **argv, const char *stem) {
    if (optind < argc)
        fatal("unexpected argument '%s' after the stem %s: options go before the stem",
              argv[optind], stem);
}

const char *take_stem(int argc, char **argv) {
    if (optind >= argc) return nullptr;
    const char *stem = argv[optind++];
    refuse_extra_args(argc, argv, stem);
    return stem;
}

// The long words come before getopt sees them: to getopt, --help would be the letters -, h, e,
// l and p. An argument of an option (-g --help) is never at optind when this runs.
static void long_option(int argc, char **argv) {
    if (optind >= argc || strncmp(argv[optind], "--", 2) != 0 || !argv[optind][2]) return;
    const char *w = argv[optind];
    if (strcmp(w, "--help") == 0) {
        give_help();
        exit(0);
    }
    if (strcmp(w, "--version") == 0) {
        printf("%s %s\n", Program, VINTREL_VERSION);
        exit(0);
    }
    give_help();
    fatal("unknown option %s", w);
}

// The leading "+" makes getopt stop at the first operand whatever the environment says, and
// the ":" makes it tell a missing argument (':') from an unknown letter ('?'). The prefixed
// copy is made again only when a caller passes a different option string.
int get_option(int argc, char **argv, const char *optstring) {
    static std::string posix_opts;
    if (posix_opts.empty() || posix_opts.compare(2, std::string::npos, optstring) != 0)
        posix_opts = std::string("+:") + optstring;
    opterr = 0;
    long_option(argc, argv);
    return getopt(argc, argv, posix_opts.c_str());
}

void other_option(int c) {
    give_help();
    if (c == 'h') exit(0);
    if (c == '?') fatal("unknown option -%c", optopt);
    if (c == ':') fatal("option -%c needs an argument", optopt);
    fatal("option -%c not implemented", c);
}

const char *require_stem(int argc, char **argv) {
    const char *stem = take_stem(argc, argv);
    if (stem) return stem;
    give_help();
    fatal("no file stem specified");
}

// ---- strict option values ----

int whole_number(const char *word, int lo, int hi, int *v) {
    const char *digits = lo < 0 && word[0] == '-' ? word + 1 : word;
    char *end;
    errno = 0;
    long x = strtol(word, &end, 10);
    bool whole = *digits && strspn(digits, "0123456789") == strlen(digits) && !*end && !errno;
    if (!whole || x < lo || x > hi) return 0;
    *v = (int)x;
    return 1;
}

int option_int(int letter, const char *word, int lo, int hi) {
    int v;
    if (whole_number(word, lo, hi, &v)) return v;
    if (hi == INT_MAX)
        fatal("option -%c needs a whole number of %d or more, not '%s'", letter, lo, word);
    fatal("option -%c needs a whole number from %d to %d, not '%s'", letter, lo, hi, word);
}

// The word as a finite decimal number; false when it is not wholly one.
static bool decimal_number(const char *word, double *v) {
    char *end;
    errno = 0;
    *v = strtod(word, &end);
    bool plain = strspn(word, "0123456789.eE+-") == strlen(word);
    return end != word && !*end && !errno && plain && isfinite(*v);
}

double option_number(int letter, const char *word, double lo, double hi) {
    double v;
    if (decimal_number(word, &v) && v >= lo && v <= hi) return v;
    if (lo == 0 && hi == HUGE_VAL)
        fatal("option -%c needs a non-negative number, not '%s'", letter, word);
    if (lo == -HUGE_VAL && hi == HUGE_VAL)
        fatal("option -%c needs a number, not '%s'", letter, word);
    if (hi == HUGE_VAL)
        fatal("option -%c needs a number of %g or more, not '%s'", letter, lo, word);
    fatal("option -%c needs a number from %g to %g, not '%s'", letter, lo, hi, word);
}

double option_positive(int letter, const char *word) {
    double v;
    if (decimal_number(word, &v) && v > 0) return v;
    fatal("option -%c needs a positive number, not '%s'", letter, word);
}

std::string word_list(const char *const words[]) {
    int n = 0;
    while (words[n]) n++;
    std::string list;
    for (int i = 0; i < n; i++)
        list += (i == 0 ? "" : i == n - 1 ? " or " : ", ") + std::string(words[i]);
    return list;
}

int option_word(int letter, const char *word, const char *const allowed[]) {
    for (int n = 0; allowed[n]; n++)
        if (strcmp(word, allowed[n]) == 0) return n;
    fatal("option -%c takes %s, not '%s'", letter, word_list(allowed).c_str(), word);
}

void option_trace_level(const char *word) {
    set_trace_level(option_int('v', word, NONE, DBG1));
}

int run_status() {
    if (total_errors == 0) return 0;
    fprintf(stderr, "%s: %d input error%s (%s): exit status 2\n", Program, total_errors,
            total_errors == 1 ? "" : "s", errors_by_input().c_str());
    return 2;
}

// ---- inputs ----

// A named input that cannot be opened ends the run with the file's name and the reason.
[[noreturn]] static void unreadable(const char *what, const char *file) {
    fatal("can't open %s %s for read: %s", what, file, strerror(open_failure_errno()));
}

// Data read from the named file (or standard input for a null name); the file must open.
static DATA *load_data_file(const char *what, const char *file) {
    DATA *data = ld_data(file);
    if (!data && file) unreadable(what, file);
    return data;
}

DATA *load_stem_data(const char *stem, int use_stdin) {
    if (!stem) return ld_data(nullptr);
    ld_names(add_ext(stem, ".names"));
    return load_data_file("data file", use_stdin ? nullptr : add_ext(stem, ".data"));
}

concept_t *load_stem_ruleset(const char *stem, int *errors) {
    ld_names(add_ext(stem, ".names"));
    const char *file = add_ext(stem, ".hyp");
    FILE *fp = open_for_reading(file);
    if (!fp) unreadable("concept file", file);
    int before = total_errors;
    concept_t *c = ld_named_concept(fp, file);
    fclose(fp);
    if (errors) *errors = total_errors - before;
    return c;
}

DATA *load_stem_test(const char *stem, int use_stdin) {
    DATA *data = load_data_file("test file", use_stdin ? nullptr : add_ext(stem, ".test"));
    if (!data || vmax(data) == 0) fatal("no data!");
    return data;
}

// Output files. Each pending output holds its temporary file's name and its target's in fixed
// storage, so that the signal handler can remove the temporary file without allocating. A slot
// is in use from the creation of its temporary file (or the opening of a direct target) until
// its commit; tmp is empty for a target written directly.
enum { Max_outputs = 8, Max_path = 4096 };
struct output_t {
    FILE *fp;
    char tmp[Max_path + 8];
    char target[Max_path];
    volatile sig_atomic_t pending;
};
static output_t Outputs[Max_outputs];

static void remove_pending_outputs() {
    for (output_t &o : Outputs)
        if (o.pending && o.tmp[0]) unlink(o.tmp);
}

static void output_signal(int sig) {
    remove_pending_outputs();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Once, at the first output: the clean-up at exit, and on the three signals that end a run
// from outside unless they are ignored.
static void install_output_cleanup() {
    static int installed = 0;
    if (installed) return;
    installed = 1;
    atexit(remove_pending_outputs);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old, sa = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sa.sa_handler = output_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

// The file that path finally names: each symbolic link is replaced by its content, read
// beside the link when relative. False, with errno set, when the chain is too long.
static bool resolve_links(const char *path, char *out) {
    if (strlen(path) >= Max_path) return errno = ENAMETOOLONG, false;
    strcpy(out, path);
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[Max_path];
        ssize_t n = readlink(out, link, sizeof link - 1);
        if (n < 0) return true;
        link[n] = 0;
        const char *slash = strrchr(out, '/');
        size_t keep = link[0] == '/' || !slash ? 0 : (size_t)(slash - out) + 1;
        if (keep + (size_t)n >= Max_path) return errno = ENAMETOOLONG, false;
        memcpy(out + keep, link, (size_t)n + 1);
    }
    return errno = ELOOP, false;
}

static output_t *output_of(FILE *fp) {
    for (output_t &o : Outputs)
        if (o.pending && o.fp == fp) return &o;
    return nullptr;
}

// A new file gets the permission bits that creating it with fopen would give.
static mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Holds SIGINT, SIGTERM and SIGHUP until the mask before is set again.
static void hold_ending_signals(sigset_t *before) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
    sigprocmask(SIG_BLOCK, &ending, before);
}

static FILE *open_temporary(output_t *o, const struct stat *st, bool exists) {
    if (snprintf(o->tmp, sizeof o->tmp, "%s.XXXXXX", o->target) >= (int)sizeof o->tmp)
        return errno = ENAMETOOLONG, nullptr;
    install_output_cleanup();
    // The signals wait while the file is made and marked pending, so none can leave it behind.
    sigset_t before;
    hold_ending_signals(&before);
    int fd = mkstemp(o->tmp);
    o->pending = fd >= 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return nullptr;
    FILE *fp = nullptr;
    if (fchmod(fd, exists ? st->st_mode & 07777 : new_file_mode()) == 0) fp = fdopen(fd, "w");
    if (!fp) {
        int e = errno;
        close(fd);
        unlink(o->tmp);
        o->pending = 0;
        errno = e;
    }
    return fp;
}

FILE *open_output(const char *path) {
    output_t *o = nullptr;
    for (output_t &s : Outputs)
        if (!s.pending && !o) o = &s;
    if (!o) return errno = EMFILE, nullptr;
    // What path names in the end, as the system follows it (also through links such as
    // /dev/stdout, whose content is no path).
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return errno = EISDIR, nullptr;
    if (exists && access(path, W_OK) != 0) return nullptr;
    o->tmp[0] = 0;
    if (exists && !S_ISREG(st.st_mode)) {
        o->fp = fopen(path, "w");
        o->pending = o->fp != nullptr;
        return o->fp;
    }
    if (!resolve_links(path, o->target)) return nullptr;
    o->fp = open_temporary(o, &st, exists);
    return o->fp;
}

// Syncs the directory holding path, so that a rename in it survives a power loss. File
// systems that cannot sync a directory say so with EINVAL, which is no failure.
static int sync_directory(const char *path) {
    const char *slash = strrchr(path, '/');
    std::string dir = !slash ? "." : slash == path ? "/" : std::string(path, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -1;
    int r = fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
    int e = errno;
    close(fd);
    errno = e;
    return r;
}

// A stream's error flag outlives the errno of the write that set it; the reason is then the one
// an empty write gives, failing that that of a pipe without a reader, failing that EIO.
static int lost_write_reason(FILE *fp) {
    int fd = fileno(fp);
    if (fd >= 0 && write(fd, "", 0) < 0) return errno;
    struct pollfd p = {fd, POLLOUT, 0};
    if (fd >= 0 && poll(&p, 1, 0) == 1 && (p.revents & POLLERR)) return EPIPE;
    return EIO;
}

// Flushes fp; 0 when every write to it succeeded, else the reason.
static int flush_checked(FILE *fp) {
    errno = 0;
    if (fflush(fp) != 0) return errno ? errno : EIO;
    return ferror(fp) ? lost_write_reason(fp) : 0;
}

// Flushes, checks, syncs and closes the file of o; 0 when all of it succeeded, else the reason.
static int finish_file(output_t *o) {
    bool direct = !o->tmp[0];
    int e = flush_checked(o->fp);
    if (!e && !direct && fsync(fileno(o->fp)) != 0) e = errno;
    if (fclose(o->fp) != 0 && !e) e = errno;
    return e;
}

void commit_outputs(FILE *const *fps, const char *const *whats, int n) {
    output_t *os[Max_outputs];
    assert(n <= Max_outputs);
    for (int i = 0; i < n; i++) {
        os[i] = output_of(fps[i]);
        assert(os[i]);
    }
    int e = 0, failed = 0;
    for (int i = 0; i < n; i++) {
        int ei = finish_file(os[i]);
        if (ei && !e) e = ei, failed = i;
    }
    // The renames run with the ending signals held, so that none falls between them.
    sigset_t before;
    hold_ending_signals(&before);
    for (int i = 0; i < n; i++) {
        output_t *o = os[i];
        if (!o->tmp[0]) {
        } else if (!e && rename(o->tmp, o->target) != 0) {
            e = errno, failed = i;
            unlink(o->tmp);
        } else if (e) {
            unlink(o->tmp);
        }
        o->pending = 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    for (int i = 0; i < n && !e; i++)
        if (os[i]->tmp[0] && sync_directory(os[i]->target) != 0) e = errno, failed = i;
    if (e) fatal("can't write %s: %s", whats[failed], strerror(e));
}

void commit_output(FILE *fp, const char *what) {
    commit_outputs(&fp, &what, 1);
}

// Standard output.
static void stdout_failed(int e, bool in_exit) {
    if (!in_exit) fatal("can't write standard output: %s", strerror(e));
    // Inside exit another exit is not allowed: the same line, then the end with status 1,
    // after the temporary files are gone.
    fprintf(stderr, "fatal: can't write standard output: %s\n", strerror(e));
    remove_pending_outputs();
    _exit(1);
}

void check_stdout() {
    if (int e = flush_checked(stdout)) stdout_failed(e, false);
}

// A run that is already ending with a fatal message reports nothing more.
static void check_stdout_at_exit() {
    if (Ending_status) return;
    if (int e = flush_checked(stdout)) stdout_failed(e, true);
}

static const int Stdout_check_installed = atexit(check_stdout_at_exit);
