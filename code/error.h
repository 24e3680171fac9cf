// Reporting: fatal errors, counted errors with the shared error limit, warnings, and
// errors located at the lexer's input and line.
#ifndef ERROR_H
#define ERROR_H

#include <string>

#define PRINTF_LIKE(n) __attribute__((format(printf, n, n + 1)))

extern int total_errors;

// Where the text input being read stands, for the located reports of lex_error: the name of
// the input and its current line (0 when none is open). The lexer keeps it up to date, so the
// diagnostics depend on no reader.
struct input_pos_t {
    const char *file;
    int line;
};
extern input_pos_t Input_pos;

// What ends the process on a fatal error or at the error limit; exit by default. A harness
// that must survive such an end (a fuzz target) installs a routine that does not return.
extern void (*Exit_hook)(int status);
// The status a fatal error or the error limit is ending the process with; 0 until then.
extern int Ending_status;

[[noreturn]] void fatal(const char *fmt, ...) PRINTF_LIKE(1);
void error(const char *fmt, ...) PRINTF_LIKE(1);
void warning(const char *fmt, ...) PRINTF_LIKE(1);
void dont_printf(const char *fmt, ...) PRINTF_LIKE(1);
void lex_error(const char *fmt, ...) PRINTF_LIKE(1);

// The counted errors by input, in the order each input's first error came: "2 in t.data, 1 in
// t.names". An error is charged to the input being read when it is counted (Input_pos), or to
// the one read last; errors counted elsewhere (a worker process's) to "other inputs". Empty
// when no error was counted.
std::string errors_by_input();

#endif
