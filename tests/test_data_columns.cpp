// Tests of datasets handed over as columns (ld_columns): the same examples, registered values
// and classes as the data reader makes of the same rows written as a data file, and the
// refusals that name the column or sample_weight and the row.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "fixture.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "reset.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char *const Names_text = "yes, no.\n"
                               "color: red, green.\n"
                               "id: ignore.\n"
                               "temp: continuous.\n"
                               "words: bag.\n";

// The schema of Names_text from the library's start-up state.
void load_names() {
    reset_library();
    set_trace_level(NONE);
    std::string path = write_temp(Names_text);
    ASSERT_EQ(ld_names(path.c_str()), 1);
    unlink(path.c_str());
}

// The rows below as columns: color (with a value the names file does not list, and a
// missing one), temp (with a missing one), words (with repeated members, an empty set and
// a missing one).
std::vector<data_column_t> columns() {
    data_column_t color, temp, words;
    color.kind = SYMBOL;
    color.names = {"green", "blue"};
    color.codes = {0, 1, -1, 0};
    temp.kind = CONTINUOUS;
    temp.num = {1.5, NAN, -2, 1e6};
    words.kind = SET;
    words.names = {"a", "b"};
    words.codes = {0, 1, 0, 0, 1};
    words.offsets = {0, 3, 3, 3, 5};
    words.missing = {0, 0, 1, 0};
    return {color, temp, words};
}

const char *const Rows_text = "green, 7, 1.5, a b a, yes.\n"
                              "blue, x, ?, , no : 2.\n"
                              "?, y, -2, ?, no.\n"
                              "green, z, 1e6, a b, yes : 0.5.\n";

// The dataset as fprint_data writes it, the weights, and the schema after it.
std::string described(DATA *d) {
    CaptureStdout();
    fprint_data(stdout, d);
    for (int i = 0; i < vmax(d); i++) printf("%g ", (double)vref(example_t, d, i)->wt);
    print_names();
    return GetCapturedStdout();
}

} // namespace

TEST(DataColumns, RowsMakeWhatTheDataReaderMakesOfTheSameFile) {
    load_names();
    std::string path = write_temp(Rows_text);
    DATA *read = ld_data(path.c_str());
    unlink(path.c_str());
    ASSERT_NE(read, nullptr);
    std::string by_reader = described(read);
    free_dataset(read);

    load_names();
    std::vector<int32_t> labels = {0, 1, 1, 0};
    std::vector<std::string> classes = {"yes", "no"};
    std::vector<float> weights = {1, 2, 1, 0.5f};
    DATA *made = ld_columns(columns(), 4, &labels, &classes, &weights);
    EXPECT_EQ(described(made), by_reader);
    EXPECT_NE(by_reader.find("green,?,1.5,a b a__2,yes."), std::string::npos);
    free_dataset(made);
}

TEST(DataColumns, UnlabelledRowsHaveNumberLabelsAndWeightOne) {
    load_names();
    DATA *made = ld_columns(columns(), 4, nullptr, nullptr, nullptr);
    ASSERT_EQ(vmax(made), 4);
    for (int i = 0; i < 4; i++) {
        example_t *ex = vref(example_t, made, i);
        EXPECT_EQ(ex->lab.nom, nullptr);
        EXPECT_EQ(ex->wt, 1.0f);
    }
    free_dataset(made);
}

using spoiler = void (*)(std::vector<data_column_t> &, std::vector<float> &);

// ld_columns of the rows, with weights 1, after spoil has changed them.
static void build_spoiled(spoiler spoil) {
    load_names();
    std::vector<data_column_t> cols = columns();
    std::vector<float> weights = {1, 1, 1, 1};
    spoil(cols, weights);
    ld_columns(cols, 4, nullptr, nullptr, &weights);
}

TEST(DataColumns, RefusalsNameTheColumnOrTheWeightsAndTheRow) {
    struct refusal {
        const char *what;
        spoiler spoil;
        const char *message;
    };
    const refusal cases[] = {
        {"unheld number",
         [](std::vector<data_column_t> &c, std::vector<float> &) {
             c[1].unheld_row = 2;
             c[1].unheld_text = "1e+39";
         },
         "fatal: column 'temp', row 2: 1e\\+39 is beyond the range of single precision"},
        {"unheld weight",
         [](std::vector<data_column_t> &, std::vector<float> &w) { w[3] = INFINITY; },
         "fatal: sample_weight, row 3: the weight is beyond the range of single precision"},
        {"total weight",
         [](std::vector<data_column_t> &, std::vector<float> &w) {
             w = {1e38f, 1e38f, 1, 1};
         },
         "fatal: sample_weight, row 1: the total weight passes"},
        {"columns and schema differ",
         [](std::vector<data_column_t> &c, std::vector<float> &) { c.pop_back(); },
         "fatal: the columns do not match the schema's attributes"},
    };
    for (const refusal &r : cases) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(build_spoiled(r.spoil), testing::ExitedWithCode(1), r.message);
    }
}

TEST(DataColumns, ColumnsThatDoNotFitTheirRowsOrTablesAreTold) {
    std::vector<data_column_t> c = columns();
    for (const data_column_t &col : c) EXPECT_TRUE(column_fits(col, 4));
    EXPECT_FALSE(column_fits(c[0], 3));
    c[0].codes[1] = 2; // past the table
    EXPECT_FALSE(column_fits(c[0], 4));
    c[2].offsets[2] = 1; // a run that ends before it starts
    EXPECT_FALSE(column_fits(c[2], 4));
    c[2] = columns()[2];
    c[2].codes[0] = -1; // a set member cannot be missing
    EXPECT_FALSE(column_fits(c[2], 4));
}
