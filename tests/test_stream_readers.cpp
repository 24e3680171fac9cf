// Tests of the readers that take an open stream and a name to show: they read what the same
// text read from a file gives, locate their messages at the name shown, and leave the stream
// open for its owner.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>
#include <string>
#include "error.h"
#include "fixture.h"
#include "gram.h"
#include "lex.h"
#include "mdb_declared.h"
#include "mdb_names.h"
#include "reset.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A stream over text that the test itself closes: a reader that closed it would leave the
// check of still_open (or the sanitizer) failing.
struct owned_stream {
    FILE *fp = tmpfile();
    explicit owned_stream(const std::string &text) {
        fwrite(text.data(), 1, text.size(), fp);
        rewind(fp);
    }
    ~owned_stream() { fclose(fp); }
    // Whether the stream still reads: its first character again after a rewind.
    bool still_open(char first) {
        rewind(fp);
        return fgetc(fp) == first;
    }
};

// The messages with every occurrence of name shown as "F".
std::string unnamed(std::string err, const std::string &name) {
    for (size_t p; (p = err.find(name)) != std::string::npos;) err.replace(p, name.size(), "F");
    return err;
}

struct read_result {
    int ret;
    std::string out, err;
};

// The schema of text read from a file, and from a stream shown as "F", each from the library's
// start-up state: the result, the schema as print_names writes it, and the messages.
read_result names_from_file(const std::string &text) {
    reset_library();
    std::string path = write_temp(text);
    CaptureStderr();
    int r = ld_names(path.c_str());
    std::string err = unnamed(GetCapturedStderr(), path);
    unlink(path.c_str());
    if (r) {
        EXPECT_STREQ(declared_names_file(), path.c_str());
    }
    CaptureStdout();
    print_names();
    return {r, GetCapturedStdout(), err};
}

read_result names_from_stream(const std::string &text) {
    reset_library();
    owned_stream s(text);
    CaptureStderr();
    int r = ld_names(s.fp, "F");
    std::string err = GetCapturedStderr();
    EXPECT_TRUE(s.still_open(text[0]));
    if (r) {
        EXPECT_STREQ(declared_names_file(), "F");
    }
    CaptureStdout();
    print_names();
    return {r, GetCapturedStdout(), err};
}

} // namespace

TEST(StreamReaders, NamesFileReadsAsFromAFileWithMessagesAtTheNameShown) {
    const std::string cases[] = {
        "yes, no.\ncolor: red, green.\nlength: continuous.\nwords: bag.\n",
        // attribute error on line 2, a missing period at the end
        "yes, no.\nyes: continuous.\ncolor: red, green\n",
        "% only a comment\n",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text);
        read_result f = names_from_file(text), s = names_from_stream(text);
        EXPECT_EQ(s.ret, f.ret);
        EXPECT_EQ(s.out, f.out);
        EXPECT_EQ(s.err, f.err);
    }
    EXPECT_NE(names_from_stream(cases[1]).err.find(
                  "F:2: attribute 0 also used as class or operator name\n"),
              std::string::npos);
}

class StreamGrammar : public TcwSchema {
  protected:
    // The grammar of text read from a stream shown as "G": the result, the grammar and the
    // messages.
    read_result from_stream(const std::string &text) {
        owned_stream s(text);
        CaptureStderr();
        int r = ld_grammar(s.fp, "G", data);
        std::string err = GetCapturedStderr();
        EXPECT_TRUE(s.still_open(text[0]));
        return {r, grammar_text(), err};
    }
    read_result from_file(const std::string &text) {
        std::string path = write_temp(text);
        CaptureStderr();
        int r = ld_grammar(path.c_str(), 0, data);
        std::string err = unnamed(GetCapturedStderr(), path);
        unlink(path.c_str());
        return {r, grammar_text(), err};
    }
};

TEST_F(StreamGrammar, ReadsAsFromAFileWithMessagesAtTheNameShown) {
    const std::string cases[] = {
        "body --> cond_color.\n",
        // an illegal symbol on line 2; a rule left open at the end
        "body --> cond_temp\n  | 3.\n!! cond_color --> color = red",
        // incomplete: an undefined nonterminal
        "body --> nowhere.\n",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text);
        read_result f = from_file(text), s = from_stream(text);
        EXPECT_EQ(s.ret, f.ret);
        EXPECT_EQ(s.out, f.out);
        EXPECT_EQ(unnamed(s.err, "G"), f.err);
    }
    EXPECT_NE(from_stream(cases[1]).err.find("G:2: illegal grammar symbol 3 ignored\n"),
              std::string::npos);
}

TEST_F(StreamGrammar, NoStreamIsTheDefaultGrammarWithoutAWarning) {
    CaptureStderr();
    EXPECT_EQ(ld_grammar((FILE *)nullptr, nullptr, data), 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(grammar_text(), Default_tcw_grammar);
}

TEST(StreamReaders, LexerReadsTheStreamUnderTheNameShownAndLeavesItOpen) {
    owned_stream s("a, 2.5.\n");
    lex_open_stream(s.fp, "shown");
    EXPECT_STREQ(lex_file(), "shown");
    EXPECT_STREQ(lex()->nom->name, "a");
    EXPECT_STREQ(lex()->nom->name, ",");
    EXPECT_EQ(lex()->num, 2.5f);
    EXPECT_STREQ(lex()->nom->name, ".");
    EXPECT_EQ(lex(), nullptr);
    EXPECT_EQ(lex_line(), 2);
    lex_close();
    EXPECT_TRUE(s.still_open('a'));
    // A file opened after it is read and closed as before.
    std::string path = write_temp("b");
    ASSERT_EQ(lex_open(path.c_str()), 1);
    EXPECT_STREQ(lex()->nom->name, "b");
    lex_close();
    unlink(path.c_str());
}
