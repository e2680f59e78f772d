#include "src/trace.h"

#include "src/CLocale.h"
#include "src/Message.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

struct wb_trace_writer {
    std::FILE* stream = nullptr;
    int32_t owns = 0;   // false for the standard output
};

struct wb_trace_reader {
    std::FILE* stream = nullptr;
    int32_t owns = 0;   // false for the standard input
    int64_t lines = 0;
    char* line = nullptr;   // getline's buffer, kept from line to line
    std::size_t capacity = 0;
    wb::CLocale locale;
};

namespace wb {
namespace {

    enum class Direction { write, read };

    // The file at path, or the standard output or input for "-"; NULL with the message in err.
    std::FILE* openStream(const char* path, Direction direction, char* err, std::size_t errlen)
    {
        const bool writing = direction == Direction::write;
        if (std::strcmp(path, "-") == 0)
            return writing ? stdout : stdin;
        std::FILE* stream = std::fopen(path, writing ? "w" : "r");
        if (!stream)
            writeError(err, errlen, std::string(writing ? "cannot write " : "cannot read ") + path + ": " + systemErrorText(errno));
        return stream;
    }

    void closeOwned(std::FILE* stream)
    {
        if (stream != stdout && stream != stdin)
            std::fclose(stream);
    }

    // A note is one line of the file: a line break in it would start a line the reader takes as
    // a sample.
    std::string noteLine(const char* note)
    {
        std::string line = std::string("# note: ") + note + '\n';
        for (std::size_t i = 8; i + 1 < line.size(); ++i) {
            if (line[i] == '\n' || line[i] == '\r')
                line[i] = ' ';
        }
        return line;
    }

    // "%.1f %.2f\n" whatever the locale.
    std::string sampleLine(double t_ms, double lux)
    {
        std::array<char, 700> text{};
        char* const last = text.data() + text.size();
        const auto time = std::to_chars(text.data(), last, t_ms, std::chars_format::fixed, 1);
        if (time.ec != std::errc())
            return {};
        *time.ptr = ' ';
        const auto value = std::to_chars(time.ptr + 1, last - 1, lux, std::chars_format::fixed, 2);
        if (value.ec != std::errc())
            return {};
        *value.ptr = '\n';
        return {text.data(), value.ptr + 1};
    }

    bool put(std::FILE* stream, const std::string& text)
    {
        return !text.empty() && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }

    void lineMessage(char* err, std::size_t errlen, int64_t line, const char* what)
    {
        writeError(err, errlen, "line " + std::to_string(line) + ": " + what);
    }

    bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    // A word of the form the writer makes ("-12.34"): digits with at most one decimal mark, no
    // exponent, ended by a blank or the end of the line. A mantissa of up to 2^53 divided by a
    // power of ten up to 10^16 is exact on both sides, so the one division rounds correctly: the
    // value strtod gives, many times faster. Returns the word's end, or NULL for any other word.
    const char* plainDecimal(const char* word, double& value)
    {
        static constexpr std::array<double, 17> powers{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16};
        constexpr uint64_t exactLimit = uint64_t{1} << 53;
        const bool negative = *word == '-';
        const char* p = negative ? word + 1 : word;
        uint64_t mantissa = 0;
        int digits = 0;
        int decimals = -1;
        for (; *p != '\0' && !isBlank(*p); ++p) {
            if (*p == '.' && decimals < 0) {
                decimals = 0;
                continue;
            }
            if (*p < '0' || *p > '9' || ++digits > 16)
                return nullptr;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (decimals >= 0)
                ++decimals;
        }
        if (digits == 0 || mantissa > exactLimit)
            return nullptr;
        value = static_cast<double>(mantissa) / powers[static_cast<std::size_t>(std::max(decimals, 0))];
        if (negative)
            value = -value;
        return p;
    }

    // strtod's number at p in the C locale, and where it ends (p itself when there is none).
    const char* parseNumber(const char* p, double& value, locale_t locale)
    {
        const char* word = p;
        while (isBlank(*word))
            ++word;
        if (const char* end = plainDecimal(word, value))
            return end;
        char* end = nullptr;
        value = strtod_l(p, &end, locale);
        return end;
    }

}   // namespace
}   // namespace wb

extern "C" {

wb_trace_writer* wb_trace_open_write(const char* path, const char* note, char* err, size_t errlen)
{
    try {
        const std::string lines = std::string(WB_TRACE_HEADER "\n") + (note && *note ? wb::noteLine(note) : "");
        std::FILE* stream = wb::openStream(path, wb::Direction::write, err, errlen);
        if (!stream)
            return nullptr;
        auto* writer = new (std::nothrow) wb_trace_writer{stream, stream != stdout ? 1 : 0};
        if (!writer) {
            wb::closeOwned(stream);
            wb::writeError(err, errlen, "out of memory");
            return nullptr;
        }
        // Into the stream's buffer: a failure to store them shows when they are flushed.
        static_cast<void>(wb::put(stream, lines));
        return writer;
    } catch (...) {
        wb::writeError(err, errlen, "out of memory");
        return nullptr;
    }
}

int32_t wb_trace_write(wb_trace_writer* writer, double t_ms, double lux)
{
    try {
        return wb::put(writer->stream, wb::sampleLine(t_ms, lux)) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

int32_t wb_trace_close_write(wb_trace_writer* writer)
{
    if (!writer)
        return 0;
    bool failed = std::fflush(writer->stream) != 0;
    if (writer->owns)
        failed = std::fclose(writer->stream) != 0 || failed;
    delete writer;
    return failed ? -1 : 0;
}

wb_trace_reader* wb_trace_open_read(const char* path, char* err, size_t errlen)
{
    try {
        std::FILE* stream = wb::openStream(path, wb::Direction::read, err, errlen);
        if (!stream)
            return nullptr;
        auto* reader = new (std::nothrow) wb_trace_reader;
        if (!reader || !reader->locale.handle()) {
            delete reader;
            wb::closeOwned(stream);
            wb::writeError(err, errlen, "out of memory");
            return nullptr;
        }
        reader->stream = stream;
        reader->owns = stream != stdin ? 1 : 0;
        return reader;
    } catch (...) {
        wb::writeError(err, errlen, "out of memory");
        return nullptr;
    }
}

int32_t wb_trace_read(wb_trace_reader* reader, double* t_ms, double* lux, char* err, size_t errlen)
{
    for (;;) {
        // The whole line, however long: a line cut in pieces would read its tail as a sample.
        if (getline(&reader->line, &reader->capacity, reader->stream) < 0)
            return 0;
        ++reader->lines;
        const char* p = reader->line;
        while (wb::isBlank(*p))
            ++p;
        if (*p == '\0' || *p == '#')
            continue;
        double time = 0;
        const char* end = wb::parseNumber(p, time, reader->locale.handle());
        if (end == p) {
            wb::lineMessage(err, errlen, reader->lines, "expected a timestamp");
            return -1;
        }
        p = end;
        double value = 0;
        end = wb::parseNumber(p, value, reader->locale.handle());
        if (end == p) {
            wb::lineMessage(err, errlen, reader->lines, "expected a lux value");
            return -1;
        }
        *t_ms = time;
        *lux = value;
        return 1;
    }
}

void wb_trace_close_read(wb_trace_reader* reader)
{
    if (!reader)
        return;
    if (reader->owns)
        std::fclose(reader->stream);
    std::free(reader->line);
    delete reader;
}

}   // extern "C"
