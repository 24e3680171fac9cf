// Reporting on standard error: fatal errors end the program; errors, including those located
// at the input position the lexer publishes, count toward one limit; warnings are not counted.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>
#include "error.h"
#include "trace.h"

// More counted errors than this end the program.
static const int Error_limit = 20;

int total_errors = 0;
input_pos_t Input_pos = {"", 0};
void (*Exit_hook)(int status) = nullptr;
int Ending_status = 0;

[[noreturn]] static void end_process(int status) {
    Ending_status = status;
    if (Exit_hook) Exit_hook(status);
    exit(status);
}

// The inputs charged with counted errors and their counts; started afresh whenever the count
// is found at 0 (a reset of the library sets total_errors back).
static std::vector<std::pair<std::string, int>> Error_inputs;

static void charge_input() {
    if (total_errors == 0) Error_inputs.clear();
    for (auto &[file, n] : Error_inputs)
        if (file == Input_pos.file) {
            n++;
            return;
        }
    Error_inputs.emplace_back(Input_pos.file, 1);
}

std::string errors_by_input() {
    std::string s;
    if (total_errors == 0) return s;
    int charged = 0;
    auto add = [&s](int n, const std::string &where) {
        s += (s.empty() ? "" : ", ") + std::to_string(n) + " in " + where;
    };
    for (auto &[file, n] : Error_inputs) {
        add(n, file.empty() ? "no input" : file);
        charged += n;
    }
    if (total_errors > charged) add(total_errors - charged, "other inputs");
    return s;
}

static void count_error() {
    charge_input();
    if (++total_errors > Error_limit) {
        if (Trace_aside) Trace_aside(TRACE_DIAGNOSTIC);
        fputs("error limit exceeded, goodbye\n", stderr);
        end_process(1);
    }
}

static void report(const char *prefix, const char *fmt, va_list ap) {
    if (Trace_aside) Trace_aside(TRACE_DIAGNOSTIC);
    fputs(prefix, stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
}

void fatal(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("fatal: ", fmt, ap);
    va_end(ap);
    end_process(1);
}

void error(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("error: ", fmt, ap);
    va_end(ap);
    count_error();
}

void warning(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report("warning: ", fmt, ap);
    va_end(ap);
}

void dont_printf(const char *, ...) {}

void lex_error(const char *fmt, ...) {
    if (Trace_aside) Trace_aside(TRACE_DIAGNOSTIC);
    fprintf(stderr, "%s:%d: ", Input_pos.file, Input_pos.line);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    count_error();
}
