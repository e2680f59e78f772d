/*
 * Checks the trace writer and reader through their C functions, on files in temporary folders.
 * Text goes in either through writeTrace, which uses the writer, or through make, which puts down
 * raw bytes the writer would not produce. It comes back through contents as bytes or through
 * readAll as a list of reads. That list ends with the read that stopped it, so a good trace of two
 * samples gives three entries, the last with result 0, and a malformed one ends with -1 and a
 * message.
 */
#include "src/trace.h"

#include "tests/CommaLocale.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TraceFiles : public testing::Test {
protected:
    [[nodiscard]] std::string path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    [[nodiscard]] std::string contents(const std::string& name) const
    {
        std::ifstream in(path(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    [[nodiscard]] std::string make(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name)) << text;
        return path(name);
    }

private:
    QTemporaryDir m_folder;
};

struct Read {
    int32_t result = 0;
    double t = 0;
    double lux = 0;
    std::string message;
};

// Every read up to and including the first that is not a sample.
std::vector<Read> readAll(const std::string& path)
{
    std::array<char, 256> err{};
    wb_trace_reader* reader = wb_trace_open_read(path.c_str(), err.data(), err.size());
    EXPECT_NE(reader, nullptr) << err.data();
    std::vector<Read> reads;
    for (;;) {
        Read r;
        // Cleared before each read, so a message found afterwards was written by that read.
        err.fill('\0');
        r.result = wb_trace_read(reader, &r.t, &r.lux, err.data(), err.size());
        r.message = err.data();
        reads.push_back(r);
        if (r.result != 1)
            break;
    }
    wb_trace_close_read(reader);
    return reads;
}

// Returns the error message if the file cannot be opened and an empty string otherwise, so callers
// compare with "" for success. A failed write or close is reported here and does not change the
// result.
std::string writeTrace(const std::string& path, const char* note, const std::vector<std::array<double, 2>>& samples)
{
    std::array<char, 256> err{};
    wb_trace_writer* writer = wb_trace_open_write(path.c_str(), note, err.data(), err.size());
    if (!writer)
        return err.data();
    for (const auto& [t, lux] : samples)
        EXPECT_EQ(wb_trace_write(writer, t, lux), 0);
    EXPECT_EQ(wb_trace_close_write(writer), 0);
    return {};
}

}   // namespace

TEST_F(TraceFiles, WritesTheHeaderTheNoteAndFixedDecimals)
{
    // Times get one decimal and lux two, both rounded: 200.04 becomes 200.0, 250.06 becomes 250.1
    // and 0.005 becomes 0.01. A negative lux is written like any other.
    ASSERT_EQ(writeTrace(path("a.wbtrace"), "desk lamp", {{0, 312.45}, {100.2, 311.8}, {200.04, -1}, {250.06, 0.005}}), "");
    EXPECT_EQ(contents("a.wbtrace"), "# wickbeam trace v1\n# note: desk lamp\n0.0 312.45\n100.2 311.80\n200.0 -1.00\n250.1 0.01\n");

    ASSERT_EQ(writeTrace(path("b.wbtrace"), "", {{0, 1}}), "");
    ASSERT_EQ(writeTrace(path("c.wbtrace"), nullptr, {{0, 1}}), "");
    EXPECT_EQ(contents("b.wbtrace"), "# wickbeam trace v1\n0.0 1.00\n");
    EXPECT_EQ(contents("c.wbtrace"), contents("b.wbtrace"));
}

TEST_F(TraceFiles, ANoteCannotStartLinesOfItsOwn)
{
    // Each carriage return and line feed turns into one space, hence two before "last". Left as it
    // was, "5000 1" would read back as a sample.
    ASSERT_EQ(writeTrace(path("n.wbtrace"), "first\n5000 1\r\nlast", {{0, 2}}), "");
    EXPECT_EQ(contents("n.wbtrace"), "# wickbeam trace v1\n# note: first 5000 1  last\n0.0 2.00\n");
    const auto reads = readAll(path("n.wbtrace"));
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].lux, 2);
}

TEST_F(TraceFiles, TheStandardOutputIsFlushedAndLeftOpen)
{
    testing::internal::CaptureStdout();
    std::array<char, 256> err{};
    wb_trace_writer* writer = wb_trace_open_write("-", "", err.data(), err.size());
    ASSERT_NE(writer, nullptr);
    wb_trace_write(writer, 1, 2);
    EXPECT_EQ(wb_trace_close_write(writer), 0);
    // This fails if closing the writer also closed stdout. The captured text then shows that the
    // trace came out ahead of it.
    EXPECT_GT(std::fputs("after\n", stdout), -1);
    EXPECT_EQ(std::fflush(stdout), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# wickbeam trace v1\n1.0 2.00\nafter\n");
    EXPECT_EQ(wb_trace_close_write(nullptr), 0);
}

TEST_F(TraceFiles, OpeningFailuresNameThePathAndTheReason)
{
    const std::string missing = path("no/such/folder.wbtrace");
    EXPECT_EQ(writeTrace(missing, "", {}), "cannot write " + missing + ": No such file or directory");

    std::array<char, 256> err{};
    EXPECT_EQ(wb_trace_open_read(missing.c_str(), err.data(), err.size()), nullptr);
    EXPECT_EQ(std::string(err.data()), "cannot read " + missing + ": No such file or directory");

    // A message longer than the buffer is cut to fit, with its terminating zero.
    std::array<char, 12> small{};
    // "cannot read" is 11 characters, which with the zero fills all 12. Starting from x shows that
    // the call itself writes the zero.
    small.fill('x');
    EXPECT_EQ(wb_trace_open_read(missing.c_str(), small.data(), small.size()), nullptr);
    EXPECT_EQ(std::string(small.data()), "cannot read");
}

TEST_F(TraceFiles, CommentsBlankLinesAndTrailingWordsAreSkipped)
{
    // The last line mixes an exponent, a tab, a plus sign and hexadecimal: -3e1 is -30 and +0x10
    // is 16.
    const auto reads = readAll(make("t", "# wickbeam trace v1\n\n   # a comment\n12.5 300\n\t100 250 and a word\n-3e1\t+0x10 \n"));
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[0].result, 1);
    EXPECT_EQ(reads[0].t, 12.5);
    EXPECT_EQ(reads[0].lux, 300);
    EXPECT_EQ(reads[1].t, 100);
    EXPECT_EQ(reads[1].lux, 250);
    EXPECT_EQ(reads[2].t, -30);
    EXPECT_EQ(reads[2].lux, 16);
    EXPECT_EQ(reads[3].result, 0);
}

// samplesBefore counts the good samples ahead of the bad line, so the failing read itself is one
// more entry in the list.
struct MalformedCase { const char* name; const char* text; int samplesBefore; const char* message; };
class TraceMalformed : public testing::TestWithParam<MalformedCase> {
protected:
    QTemporaryDir folder;
};

TEST_P(TraceMalformed, EndsWithTheLineNumberAndWhatWasMissing)
{
    const MalformedCase& c = GetParam();
    const std::string path = folder.filePath("m").toStdString();
    std::ofstream(path) << c.text;
    const auto reads = readAll(path);
    ASSERT_EQ(reads.size(), static_cast<std::size_t>(c.samplesBefore + 1));
    EXPECT_EQ(reads.back().result, -1);
    EXPECT_EQ(reads.back().message, c.message);
}

// A line longer than any buffer is still one line: its tail is neither a sample nor a line of its own.
const std::string longComment = "# " + std::string(300, 'x') + " 5 6\n";
// The first two numbers make a sample, and the word after 300 spaces must be dropped with the rest
// of the line.
const std::string longSample = "1 2" + std::string(300, ' ') + "trailing\n";
const std::string longComments = longComment + longSample + "oops\n";

INSTANTIATE_TEST_SUITE_P(Cases, TraceMalformed, testing::Values(
    MalformedCase{"LettersOnLineTwo", "# wickbeam trace v1\nabc def\n", 0, "line 2: expected a timestamp"},
    MalformedCase{"OneNumber", "# wickbeam trace v1\n0 1\n\n100\n", 1, "line 4: expected a lux value"},
    MalformedCase{"CommaDecimal", "0 1\n100,5 2\n", 1, "line 2: expected a lux value"},
    MalformedCase{"LongLinesCountOnce", longComments.c_str(), 1, "line 3: expected a timestamp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceFiles, NonFiniteNumbersReachTheCallerToJudge)
{
    // Both lines count as samples with result 1. The damaged trace in the replay tests relies on
    // this to get its nan and inf as far as the source.
    const auto reads = readAll(make("nan", "nan inf\n1 -inf\n"));
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_TRUE(std::isnan(reads[0].t));
    EXPECT_TRUE(std::isinf(reads[0].lux));
    EXPECT_TRUE(std::isinf(reads[1].lux));
}

TEST_F(TraceFiles, AnEmptyFileEndsAtOnce)
{
    const auto reads = readAll(make("empty", ""));
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].result, 0);
    EXPECT_EQ(readAll(make("header", "# wickbeam trace v1\n")).size(), 1u);
}

class TraceUnderCommaLocale : public CommaLocale {
protected:
    QTemporaryDir folder;
};

// In such a locale printf would write 100,2 and strtod would stop at the full stop in 100.2, so
// both directions must ignore the locale.
TEST_F(TraceUnderCommaLocale, WritesAndReadsAFullStop)
{
    const std::string path = folder.filePath("l").toStdString();
    ASSERT_EQ(writeTrace(path, "", {{100.25, 311.8}}), "");
    std::ifstream in(path);
    std::string header, line;
    std::getline(in, header);
    std::getline(in, line);
    // 100.25 is exact in binary and so a true tie, which goes to the even digit: 100.2, not 100.3.
    EXPECT_EQ(line, "100.2 311.80");
    const auto reads = readAll(path);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].t, 100.2);
    EXPECT_EQ(reads[0].lux, 311.8);
}

TEST_F(TraceFiles, NumbersReadAsTheStandardConversionReadsThem)
{
    // The hard cases include 9007199254740993, which no double holds and which rounds to
    // 9007199254740992, 1e-400, which drops to zero, and 1e999, which becomes infinity. In 1.2.3
    // the number stops after 1.2.
    const std::vector<std::string> words{"0", "-0.0", "100.2", "311.80", "5.", ".5", "-.25", "0.1", "123456.7",
        "9007199254740992", "9007199254740993", "12345678901234567.5", "0.1234567890123456789012345",
        "1.7976931348623157", "4.35", "2.675", "1e3", "-2.5E-3", "0x1p-2", "1e-400", "1e999", "1.2.3"};
    std::string text;
    for (const std::string& word : words)
        text += word + " 1\n";
    const auto reads = readAll(make("numbers", text));
    ASSERT_EQ(reads.size(), words.size() + 1) << reads.back().message;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double expected = std::strtod(words[i].c_str(), nullptr);
        // Needed besides the comparison below, because -0.0 equals 0.0.
        EXPECT_EQ(std::signbit(reads[i].t), std::signbit(expected)) << words[i];
        EXPECT_EQ(reads[i].t, expected) << words[i];
    }
}
