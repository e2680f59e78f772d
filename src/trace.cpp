#include "src/trace.h"

#include "src/CLocale.h"
#include "src/Message.h"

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

    bool isStandardStream(const char* path) { return std::strcmp(path, "-") == 0; }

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

}   // namespace
}   // namespace wb

extern "C" {

wb_trace_writer* wb_trace_open_write(const char* path, const char* note, char* err, size_t errlen)
{
    try {
        const bool standard = wb::isStandardStream(path);
        std::FILE* stream = standard ? stdout : std::fopen(path, "w");
        if (!stream) {
            wb::writeError(err, errlen, std::string("cannot write ") + path + ": " + wb::systemErrorText(errno));
            return nullptr;
        }
        auto* writer = new (std::nothrow) wb_trace_writer{stream, standard ? 0 : 1};
        if (!writer) {
            if (!standard)
                std::fclose(stream);
            wb::writeError(err, errlen, "out of memory");
            return nullptr;
        }
        // A failure here shows again in the flush at closing, where it is reported.
        wb::put(stream, WB_TRACE_HEADER "\n");
        if (note && *note)
            wb::put(stream, wb::noteLine(note));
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
        const bool standard = wb::isStandardStream(path);
        std::FILE* stream = standard ? stdin : std::fopen(path, "r");
        if (!stream) {
            wb::writeError(err, errlen, std::string("cannot read ") + path + ": " + wb::systemErrorText(errno));
            return nullptr;
        }
        auto* reader = new (std::nothrow) wb_trace_reader;
        if (!reader || !reader->locale.handle()) {
            delete reader;
            if (!standard)
                std::fclose(stream);
            wb::writeError(err, errlen, "out of memory");
            return nullptr;
        }
        reader->stream = stream;
        reader->owns = standard ? 0 : 1;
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
        char* end = nullptr;
        const double time = strtod_l(p, &end, reader->locale.handle());
        if (end == p) {
            wb::lineMessage(err, errlen, reader->lines, "expected a timestamp");
            return -1;
        }
        p = end;
        const double value = strtod_l(p, &end, reader->locale.handle());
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
