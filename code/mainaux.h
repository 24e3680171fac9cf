// The frame shared by the programs: file names from a stem and the help text.
// Each program defines Program and Help_str.
#ifndef MAINAUX_H
#define MAINAUX_H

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

#endif
