// The frame shared by the programs: file names from a stem, the help text, option and operand
// handling, inputs, output files written whole or not at all, and the check of standard output.
// Each program defines Program and Help_str.
#ifndef MAINAUX_H
#define MAINAUX_H

#include <stdio.h>
#include <string>
#include "mdb.h"

extern const char *Program;
extern const char *Help_str[]; // ended by a null entry

char *add_ext(const char *str, const char *ext);
void give_help(); // the header, then (once per process) Help_str and the exit statuses

// Shared steps of the programs' option and operand handling.
// get_option is getopt with the program's option string, made to stop at the first operand
// and to leave the complaint about a bad option to the program's own message. Before each
// argument it answers the long words itself: --help prints the help and ends with status 0,
// --version prints the program's name and the project's version and ends with status 0, and
// any other word beginning with "--" ends the run with a fatal message naming it.
int get_option(int argc, char **argv, const char *optstring);
// The answer to every letter a program does not act on itself (the default of its option
// switch): -h prints the help and ends the process with status 0; anything else prints the
// help and ends with a fatal message naming the option: unknown (a letter not in the option
// string), without its argument, or not implemented (a listed letter without an action).
[[noreturn]] void other_option(int c);
// The stem: the operand at optind, or null when there is none. Anything after it ends the run
// with a fatal message naming it ("options go before the stem"), before any file is read.
const char *take_stem(int argc, char **argv);
const char *require_stem(int argc, char **argv); // help and a fatal message when there is none

// Strict option values, for the argument word of an option letter (optarg). The whole word
// must be what the option takes, else the run ends at once with a fatal message naming the
// option, the word and what the option takes.
// option_int: a whole decimal number (digits, a leading "-" only when lo is negative) in
// lo..hi. option_number: a finite decimal number (no "inf", "nan" or hexadecimal forms) in
// lo..hi (HUGE_VAL for no bound). option_positive: a finite decimal number above 0.
// option_word: one of the words of allowed (a list ended by a null entry), whose position it
// returns; the refusal names every allowed word.
int option_int(int letter, const char *word, int lo, int hi);
// The test of option_int without the fatal end: 1 and the number in *v, or 0.
int whole_number(const char *word, int lo, int hi, int *v);
double option_number(int letter, const char *word, double lo, double hi);
double option_positive(int letter, const char *word);
int option_word(int letter, const char *word, const char *const allowed[]);
// The words of a list ended by a null entry as a help text or a refusal names them: "a, b or c".
std::string word_list(const char *const words[]);
// -v: the trace level, a whole number from 0 (quiet) to 4 (every candidate).
void option_trace_level(const char *word);

// The exit status of a run that completed: 0, or 2 when input errors were counted (the
// outputs are written all the same); with 2, a last line on standard error gives their number
// and the inputs they were found in.
int run_status();

// Inputs of the programs. A named data, test or ruleset file that cannot be opened ends the
// run with its name and the system's reason ("can't open data file t.data for read: ...").
// With a stem: the names file, then the data file or standard input (use_stdin); without one:
// standard input with the schema inferred from the data.
DATA *load_stem_data(const char *stem, int use_stdin);
// The names file and the ruleset stem.hyp, whose errors are located in it; their number in
// *errors when errors is not null.
concept_t *load_stem_ruleset(const char *stem, int *errors = nullptr);
// The examples to judge a ruleset on, read against the schema already loaded: stem.test, or
// standard input with use_stdin; fatal "no data!" when there are none.
DATA *load_stem_test(const char *stem, int use_stdin);

// Output files. A program writes each of its files through open_output and commit_output, so
// that the file named is replaced only by a complete, checked copy that is on disk, and a run
// that fails or is interrupted leaves the old file (or none) behind.
//
// open_output(path) returns a stream for a new version of path, or null with errno set (the
// caller reports that with its own message: the target is a directory, or not writable, or its
// directory is not, or there are more than 8 outputs pending). Path may be a symbolic link (or a
// chain of them): the file written is the one the links finally name, and the links stay. When
// that target is a regular file or does not exist yet, the stream writes a temporary file
// "target.XXXXXX" in the target's directory with the target's permission bits (those of a newly
// created file when there is none); the target itself stays untouched until commit_output. Any
// other kind of target (a terminal, a pipe, a device) is written directly.
//
// commit_output(fp, what) flushes fp and checks that every write to it succeeded, syncs the file
// to disk, closes it, renames it over the target and syncs the target's directory. Any failure
// ends the program with "fatal: can't write <what>: <the system's reason>" (what names the
// output: "concept file", or the file name); the temporary file is then removed and the target
// keeps its old contents.
//
// A temporary file that was not committed is removed when the program ends: at exit (also
// through fatal) and on SIGINT, SIGTERM or SIGHUP, which then end the process with the signal's
// usual status (a signal that was ignored when the first output was opened stays ignored).
FILE *open_output(const char *path);
void commit_output(FILE *fp, const char *what);
// commit_outputs commits n outputs together: every file is flushed, checked, synced and closed
// first, and only when all of them are complete are they renamed over their targets, one after
// the other, with SIGINT, SIGTERM and SIGHUP held until the last rename; any failure before the
// renames leaves every target as it was. What remains possible is a crash of the process or of
// the system between two renames, or a rename that fails after an earlier one succeeded: then
// the targets before it are new and the others old.
void commit_outputs(FILE *const *fps, const char *const *whats, int n);

// Standard output is flushed and checked when the program ends through exit or the end of main:
// a write that failed at any time ends the run with one line "fatal: can't write standard
// output: <the system's reason>" and exit status 1. check_stdout() makes the same check at once
// (the message through fatal), for a program that wants it before it commits its files.
void check_stdout();

#endif
