// The files of a generated learning problem, shared by the generators: stem.names, stem.data
// with n examples and stem.test with n / 2 more (a held-out third of all the examples drawn);
// with csv also stem.train.csv and stem.test.csv. The examples are drawn in file order, so a
// seed gives the same files whichever are asked for.
#ifndef GEN_FILES_H
#define GEN_FILES_H

#include <stdio.h>
#include <string>

namespace gen_files {

// names(fp) writes the names file, header(cp) the CSV header, and row(fp, cp) draws one
// example and writes it to fp and, when cp is not null, to cp as a CSV row.
template <typename Names, typename Header, typename Row>
bool write_problem_files(const std::string &stem, long n, bool csv, Names names, Header header,
                         Row row) {
    FILE *nf = fopen((stem + ".names").c_str(), "w");
    if (!nf) return false;
    names(nf);
    bool ok = fclose(nf) == 0;
    const char *ext[2] = {".data", ".test"}, *csv_ext[2] = {".train.csv", ".test.csv"};
    long count[2] = {n, n / 2};
    for (int part = 0; part < 2 && ok; part++) {
        FILE *fp = fopen((stem + ext[part]).c_str(), "w");
        FILE *cp = csv ? fopen((stem + csv_ext[part]).c_str(), "w") : nullptr;
        if (!fp || (csv && !cp)) return false;
        if (cp) header(cp);
        for (long e = 0; e < count[part]; e++) row(fp, cp);
        ok = fclose(fp) == 0 && (!cp || fclose(cp) == 0);
    }
    return ok;
}

} // namespace gen_files

#endif
