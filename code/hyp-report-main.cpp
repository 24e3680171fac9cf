// hyp-report: writes an HTML page describing the ruleset stem.hyp against stem.data and, when
// there is one, stem.test: to standard output, or with -o to a file written whole or not at all.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "lex.h"
#include "mdb_load.h"
#include "namemap.h"
#include "report.h"

const char *Program = "hyp-report";
const char *Help_str[] = {"syntax: hyp-report [options] stem",
                          "   write an HTML page on the ruleset stem.hyp, its counts on",
                          "   stem.data and stem.test (when there is one) and its errors",
                          "",
                          "options are:",
                          "  -o file: write the page to file (default: standard output)",
                          nullptr};

// The training examples; fatal when there are none.
static DATA *load_training(const char *stem) {
    const char *file = add_ext(stem, ".data");
    DATA *data = ld_data(file);
    if (!data) fatal("can't open data file %s for read: %s", file, strerror(open_failure_errno()));
    if (vmax(data) == 0) fatal("no examples in %s", file);
    return data;
}

// The test examples when stem.test can be read and holds some, else null.
static DATA *load_optional_test(const char *stem) {
    const char *file = add_ext(stem, ".test");
    FILE *fp = open_for_reading(file);
    if (!fp) return nullptr;
    fclose(fp);
    DATA *data = ld_data(file);
    if (data && vmax(data) > 0) return data;
    warning("no examples in %s: the report judges the ruleset on the training data", file);
    return nullptr;
}

int main(int argc, char **argv) {
    const char *out_file = nullptr;
    // The loaders' progress lines would land in the page on standard output.
    set_trace_level(0);
    for (int c; (c = get_option(argc, argv, "o:h")) != -1;) {
        switch (c) {
        case 'o':
            out_file = optarg;
            break;
        default:
            other_option(c);
        }
    }
    const char *stem = require_stem(argc, argv);
    // Names as the user wrote them, where csv2stem or the Python package mapped them.
    ld_name_map(add_ext(stem, ".names"));
    concept_t *c = load_stem_ruleset(stem);
    if (!c->def) fatal("the ruleset %s.hyp has no default rule", stem);
    DATA *train = load_training(stem);
    DATA *test = load_optional_test(stem);
    std::string page = report_page(stem, c, train, test);
    if (!out_file) {
        fwrite(page.data(), 1, page.size(), stdout);
        return run_status();
    }
    FILE *out = open_output(out_file);
    if (!out) fatal("can't open report file %s for write: %s", out_file, strerror(errno));
    fwrite(page.data(), 1, page.size(), out);
    commit_output(out, out_file);
    return run_status();
}
