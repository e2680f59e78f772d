// The trace reader over any file: it reads every line as strtod in the C locale does (its fast
// path for plain decimals included), and a note of any bytes never reads back as a sample.

#include "fuzz/Fuzz.h"
#include "src/CLocale.h"
#include "src/trace.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct Expected {
    int result = 0;   // as wb_trace_read answers
    double time = 0;
    double lux = 0;
};

// What the reader must answer for one line, worked out with strtod alone. The reader sees a line
// as a C string, so it ends at the first NUL byte.
std::optional<Expected> expectedFor(const std::string& line, locale_t locale)
{
    const char* p = line.c_str();
    while (isBlank(*p))
        ++p;
    if (*p == '\0' || *p == '#')
        return std::nullopt;
    Expected e;
    char* end = nullptr;
    e.time = strtod_l(p, &end, locale);
    if (end == p)
        return Expected{-1};
    p = end;
    e.lux = strtod_l(p, &end, locale);
    if (end == p)
        return Expected{-1};
    e.result = 1;
    return e;
}

void readsAsStrtod(const std::string& path, std::string_view input, locale_t locale)
{
    char err[256] = {};
    wb_trace_reader* reader = wb_trace_open_read(path.c_str(), err, sizeof err);
    FUZZ_CHECK(reader != nullptr);
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t feed = input.find('\n', start);
        const std::size_t next = feed == std::string_view::npos ? input.size() : feed + 1;
        const std::optional<Expected> expected = expectedFor(std::string(input.substr(start, next - start)), locale);
        start = next;
        if (!expected)
            continue;
        double time = 0, lux = 0;
        err[0] = '\0';
        const int32_t result = wb_trace_read(reader, &time, &lux, err, sizeof err);
        FUZZ_CHECK(result == expected->result);
        if (result == 1)
            FUZZ_CHECK(same(time, expected->time) && same(lux, expected->lux));
        else
            FUZZ_CHECK(std::strncmp(err, "line ", 5) == 0);
    }
    double time = 0, lux = 0;
    FUZZ_CHECK(wb_trace_read(reader, &time, &lux, err, sizeof err) == 0);
    wb_trace_close_read(reader);
}

void noteStaysANote(const std::string& path, const std::string& note)
{
    char err[256] = {};
    wb_trace_writer* writer = wb_trace_open_write(path.c_str(), note.c_str(), err, sizeof err);
    FUZZ_CHECK(writer != nullptr);
    FUZZ_CHECK(wb_trace_write(writer, 12.5, 3.25) == 0);
    FUZZ_CHECK(wb_trace_close_write(writer) == 0);
    wb_trace_reader* reader = wb_trace_open_read(path.c_str(), err, sizeof err);
    FUZZ_CHECK(reader != nullptr);
    double time = 0, lux = 0;
    FUZZ_CHECK(wb_trace_read(reader, &time, &lux, err, sizeof err) == 1);
    FUZZ_CHECK(time == 12.5 && lux == 3.25);
    FUZZ_CHECK(wb_trace_read(reader, &time, &lux, err, sizeof err) == 0);
    wb_trace_close_read(reader);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const wb::CLocale locale;
    const FuzzFolder& folder = FuzzFolder::instance();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    readsAsStrtod(folder.write("read.trace", data, size).string(), input, locale.handle());
    noteStaysANote((folder.path() / "written.trace").string(), std::string(input.substr(0, input.find('\0'))));
    return 0;
}
