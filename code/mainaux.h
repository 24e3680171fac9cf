// The frame shared by the programs: file names from a stem and the help text.
// Each program defines Program and Help_str.
#ifndef MAINAUX_H
#define MAINAUX_H

extern const char *Program;
extern const char *Help_str[]; // ended by a null entry

char *add_ext(const char *str, const char *ext);
void give_help();

// Shared steps of the programs' option and operand handling.
// get_option is getopt with the program's option string, made to stop at the first operand
// and to leave the complaint about a bad option to the program's own message.
int get_option(int argc, char **argv, const char *optstring);
[[noreturn]] void option_not_implemented();   // help, then the fatal message
const char *take_stem(int argc, char **argv); // the operand at optind (advancing it), or null
void warn_unused_args(int argc, char **argv); // names the first leftover argument

#endif
