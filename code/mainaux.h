// The frame shared by the programs: file names from a stem, the help text, option and operand
// handling, inputs, output files written whole or not at all, and the check of standard output.
// Each program defines Program and Help_str.
#ifndef MAINAUX_H
#define MAINAUX_H

#include <stdio.h>
#include "mdb.h"

extern const char *Program;
extern const char *Help_str[]; // ended by a null entry

char *add_ext(const char *str, const char *ext);
void give_help();

// Shared steps of the programs' option and operand handling.
// get_option is getopt with the program's option string, made to stop at the first operand
// and to leave the complaint about a bad option to the program's own message.
int get_option(int argc, char **argv, const char *optstring);
// The answer to every letter a program does not act on itself (the default of its option
// switch): -h prints the help and ends the process with status 0; anything else (a letter not
// in the option string, a missing argument, a listed letter without an action) prints the
// help and ends with the fatal message "option not implemented".
[[noreturn]] void other_option(int c);
const char *take_stem(int argc, char **argv);    // the operand at optind (advancing it), or null
void warn_unused_args(int argc, char **argv);    // names the first leftover argument
const char *require_stem(int argc, char **argv); // help and a fatal message when there is none

// Inputs of the programs. With a stem: the names file, then the data file or standard input
// (use_stdin); without one: standard input with the schema inferred from the data.
DATA *load_stem_data(const char *stem, int use_stdin);
// The names file and the ruleset stem.hyp (fatal when the ruleset cannot be opened).
concept_t *load_stem_ruleset(const char *stem);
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
