// csv2stem: turns a CSV file with a header row into stem.names and stem.data (and stem.test
// with a holdout fraction), every file written whole or not at all.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "csv2stem.h"
#include "csvdata.h"
#include "error.h"
#include "mainaux.h"
#include "trace.h"

// Control runs straight through main: the options fill a csv_options_t, the CSV file becomes a
// text table, the table becomes a dataset, and the dataset is written out. Input and option errors
// end the program through fatal, and the outputs are opened only once the table has passed its
// checks, so a bad CSV file never gets that far.
const char *Program = "csv2stem";
const char *Help_str[] = {
    "syntax: csv2stem [options] file.csv stem",
    "   write stem.names and stem.data from a CSV file with a header row",
    "",
    "options are:",
    "  -t column: the class column (default: the last)",
    "  -d char: the field delimiter (default ','; '\\t' for a tab)",
    "  -w column: a column of example weights",
    "  -s column: a set-valued column, its members split at blanks (repeatable)",
    "  -i column: a column to leave out (repeatable)",
    "  -x fraction: also write stem.test with this share of each class",
    "  -r seed: seed of the random draw of -x (default 1)",
    "  -v#: set trace level to #",
    nullptr};

// The length is counted in bytes, so a character that takes two bytes in UTF-8 is refused as well.
static unsigned char delimiter(const char *s) {
    if (!strcmp(s, "\\t") || !strcmp(s, "tab")) return '\t';
    if (strlen(s) != 1 || s[0] == '"' || s[0] == '\n' || s[0] == '\r')
        fatal("-d: the delimiter must be one character other than a quote or a line break, "
              "not '%s'",
              s);
    return (unsigned char)s[0];
}

static double holdout_fraction(const char *s) {
    char *end;
    errno = 0;
    double x = strtod(s, &end);
    // The range test is negated so that a NaN, for which both comparisons are false, is refused
    // too. For "0.2x" the end pointer stops at the x and the value is refused.
    if (end == s || *end || errno || !(x > 0 && x < 1))
        fatal("-x: the holdout fraction must lie strictly between 0 and 1, not '%s'", s);
    return x;
}

static FILE *output(const std::string &path) {
    FILE *fp = open_output(path.c_str());
    if (!fp) fatal("can't write %s: %s", path.c_str(), strerror(errno));
    return fp;
}

int main(int argc, char **argv) {
    csv_options_t o;
    unsigned char delim = ',';
    unsigned seed = 1;
    for (int c; (c = get_option(argc, argv, "t:d:w:s:i:x:r:v:h")) != -1;) {
        switch (c) {
        case 't':
            o.class_column = optarg;
            break;
        case 'd':
            delim = delimiter(optarg);
            break;
        case 'w':
            o.weight_column = optarg;
            break;
        case 's':
            o.set_columns.push_back(optarg);
            break;
        case 'i':
            o.ignored_columns.push_back(optarg);
            break;
        case 'x':
            o.holdout = holdout_fraction(optarg);
            break;
        case 'r':
            // The upper bound keeps the value within a non-negative 32-bit int, so the cast loses
            // nothing.
            seed = (unsigned)option_int(c, optarg, 0, 0x7fffffff);
            break;
        case 'v':
            option_trace_level(optarg);
            break;
        default:
            other_option(c);
        }
    }
    // The CSV file comes first, then the stem, the last argument.
    if (optind >= argc) {
        give_help();
        fatal("no CSV file specified");
    }
    // Stepping optind past the CSV name leaves the stem as the next argument for require_stem.
    const char *csv = argv[optind++];
    const char *stem = require_stem(argc, argv);
    text_table_t table;
    read_csv_table(csv, delim, &table);
    // Seeding must come before csv_dataset, which draws the holdout rows with random().
    srandom(seed);
    // The dataset's values are views into the table's bytes, so the table must stay alive and
    // unchanged until the last write.
    csv_dataset_t d;
    csv_dataset(table, o, &d);
    std::string s = stem;
    FILE *names = output(s + ".names"), *data = output(s + ".data");
    // Without a holdout every row has in_test 0, so the data file gets them all.
    FILE *test = o.holdout > 0 ? output(s + ".test") : nullptr;
    write_csv_names(names, d);
    write_csv_data(data, table, d, 0);
    if (test) write_csv_data(test, table, d, 1);
    // Committing starts only after every file has been filled.
    commit_output(names, (s + ".names").c_str());
    commit_output(data, (s + ".data").c_str());
    if (test) commit_output(test, (s + ".test").c_str());
    // The class, weight and ignored columns are not attributes: six columns with one of each count
    // as 3.
    if (trace_level() >= 1)
        printf("// %zu rows, %zu attributes, %zu classes\n", table.nrows(), d.attrs.size(),
               d.classes.size());
    return run_status();
}
