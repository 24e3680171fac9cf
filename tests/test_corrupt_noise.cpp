// The corrupt cases with class noise: their expected output is derived here from random()
// draws in the documented order (one draw per example; a second, modulo the number of
// classes, for each example whose first draw modulo 100 is below the rate), over the class
// list made of the names file's classes followed by the labels met only in the data.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::string without_blanks_after_commas(std::string s) {
    for (size_t p; (p = s.find(", ")) != std::string::npos;) s.erase(p + 1, 1);
    return s;
}

void check_noise_case(const char *name, int pct) {
    SCOPED_TRACE(name);
    std::string dir = std::string(TEST_DATA_DIR) + "/../golden/corrupt/" + name + "/";
    std::vector<std::string> classes, data = lines_of(dir + "ds.data");
    std::vector<std::string> names = lines_of(dir + "ds.names");
    if (data.empty()) data = lines_of(dir + "stdin");
    for (const std::string &l : names) {
        if (l.empty() || l[0] == '%') continue;
        std::stringstream ss(l.substr(0, l.size() - 1)); // the class list without its period
        for (std::string c; std::getline(ss, c, ',');) classes.push_back(c.substr(c[0] == ' '));
        break;
    }
    std::vector<std::string> prefix, label;
    for (const std::string &l : data) {
        std::string n = without_blanks_after_commas(l);
        size_t comma = n.rfind(',');
        prefix.push_back(n.substr(0, comma + 1));
        label.push_back(n.substr(comma + 1, n.size() - comma - 2));
        bool known = false;
        for (auto &c : classes) known |= c == label.back();
        if (!known) classes.push_back(label.back());
    }
    srandom(1); // the generator's default seed
    std::vector<std::string> want;
    for (size_t i = 0; i < data.size(); i++) {
        std::string lab = label[i];
        if (random() % 100 < pct) lab = classes[random() % classes.size()];
        want.push_back(prefix[i] + lab + ".");
    }
    std::vector<std::string> got = lines_of(dir + "stdout");
    ASSERT_EQ(got.size(), want.size() + 2);
    EXPECT_EQ(got[1].substr(0, 10 + std::to_string(data.size()).size()),
              "// loaded " + std::to_string(data.size()));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), want);
    int changed = 0;
    for (size_t i = 0; i < data.size(); i++) changed += want[i] != prefix[i] + label[i] + ".";
    if (pct > 0) {
        EXPECT_GT(changed, 0) << "the case does not show its rate";
    }
}

TEST(CorruptNoise, ExpectedLabelsFollowTheRandomDraws) {
    check_noise_case("noise-50", 50);
    check_noise_case("rate-fraction-half", 50);
    check_noise_case("default-rate-20", 20);
    check_noise_case("rate-one-is-one", 1);
    check_noise_case("rate-fraction-truncated", 28);
    check_noise_case("rate-99.9", 99);
    check_noise_case("no-stem-infers-schema", 50);
}

} // namespace
