/*
 * Reads a device's light level through up to three descriptors kept in m_files, indexed by Slot.
 * The value slot decides the path: while it is -1, lux() goes through open(), which finds the
 * files and takes the first reading; afterwards reread() reads the same descriptors again. Any
 * failure closes all slots, which sends the next call back to open(). Each open descriptor belongs
 * to exactly one reader, and moving a reader hands them over.
 */
#include "Platform/AmbientLight/AmbientLightReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

    // Sysfs attributes are a few bytes; a longer file is not one of them.
    constexpr std::size_t attributeLimit = 128;

    std::string_view trimmed(std::string_view text)
    {
        constexpr std::string_view blanks = " \t\r\n";
        const std::size_t first = text.find_first_not_of(blanks);
        if (first == std::string_view::npos)
            return {};
        return text.substr(first, text.find_last_not_of(blanks) - first + 1);
    }

    // The whole text one finite number, in the C locale as the kernel writes it.
    std::optional<double> number(std::string_view text)
    {
        // from_chars refuses a leading plus sign, so it is dropped first.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Requiring the parse to end at the last character refuses a number with anything after
        // it, such as "12 lx".
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // "(left,right)": the larger of the two sensors.
    std::optional<double> larger(std::string_view pair)
    {
        const std::size_t comma = pair.find(',');
        // The shortest valid pair, "(1,2)", has 5 characters. With the brackets checked, the comma
        // lies between them, so the lengths computed below cannot wrap below zero.
        if (pair.size() < 5 || pair.front() != '(' || pair.back() != ')' || comma == std::string_view::npos)
            return std::nullopt;
        // For "(12,7)" the comma is at 3 and the size is 6: the left part is 2 characters from 1,
        // the right part 1 character from 4, and the answer is 12.
        const auto left = number(trimmed(pair.substr(1, comma - 1)));
        const auto right = number(trimmed(pair.substr(comma + 1, pair.size() - comma - 2)));
        if (!left || !right)
            return std::nullopt;
        return std::max(*left, *right);
    }

    // The file's text from its start; a pipe cannot seek and is read on from where it is.
    std::optional<double> readFrom(int file, bool pair)
    {
        std::array<char, attributeLimit> buffer{};
        ssize_t n = 0;
        // Offset 0 rereads from the start without moving the file position. A signal may interrupt
        // a read before it delivers data, so that case is retried.
        do
            n = ::pread(file, buffer.data(), buffer.size(), 0);
        while (n < 0 && errno == EINTR);
        if (n < 0 && errno == ESPIPE) {
            do
                n = ::read(file, buffer.data(), buffer.size());
            while (n < 0 && errno == EINTR);
        }
        // A full buffer may have cut the text short, and a cut number could still parse, so at
        // most 127 bytes are accepted.
        if (n < 0 || static_cast<std::size_t>(n) == buffer.size())
            return std::nullopt;
        const std::string_view text = trimmed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        return pair ? larger(text) : number(text);
    }

    // Resetting to -1 makes closing twice harmless; the system may already have given the old
    // number to another file.
    void closeFile(int& file)
    {
        if (file >= 0)
            ::close(file);
        file = -1;
    }

    // The file opened with the number it holds now; closed again when it holds none.
    std::pair<int, std::optional<double>> openNumber(const std::filesystem::path& path, bool pair = false)
    {
        int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return {-1, std::nullopt};
        // Read at once, so that a file which opens but holds no number counts as absent and the
        // caller can try the next spelling.
        const std::optional<double> value = readFrom(file, pair);
        if (!value)
            closeFile(file);
        return {file, value};
    }

    // Tried in this order, so the spelling without a channel number wins when both exist.
    constexpr std::array<std::string_view, 2> iioPrefixes{"in_illuminance_", "in_illuminance0_"};

    std::filesystem::path iioFile(const std::filesystem::path& folder, std::string_view prefix, std::string_view name)
    {
        return folder / (std::string(prefix) + std::string(name));
    }

    // A shared scale or offset may be spelled without the channel number, and the other way round.
    std::pair<int, std::optional<double>> openIioAttribute(const std::filesystem::path& folder, std::string_view preferred,
                                                           std::string_view name)
    {
        // The spelling under which the raw value was found comes first, which keeps value, offset
        // and scale on the same channel where possible.
        if (auto opened = openNumber(iioFile(folder, preferred, name)); opened.second)
            return opened;
        for (const std::string_view prefix : iioPrefixes) {
            if (prefix == preferred)
                continue;
            if (auto opened = openNumber(iioFile(folder, prefix, name)); opened.second)
                return opened;
        }
        return {-1, std::nullopt};
    }

}   // namespace

// The source is left with closed slots, so its destructor closes nothing that now belongs here.
// Its service is copied, so it can still open the device anew.
AmbientLightReader::AmbientLightReader(AmbientLightReader&& other) noexcept
    : m_service(other.m_service), m_files(std::exchange(other.m_files, {-1, -1, -1})), m_pair(other.m_pair)
{
}

AmbientLightReader& AmbientLightReader::operator=(AmbientLightReader&& other) noexcept
{
    // Without this check, assigning a reader to itself would close its own files.
    if (this != &other) {
        // The descriptors held so far must be closed before they are overwritten, or they would
        // leak.
        close();
        m_service = other.m_service;
        m_files = std::exchange(other.m_files, {-1, -1, -1});
        m_pair = other.m_pair;
    }
    return *this;
}

AmbientLightReader::~AmbientLightReader()
{
    close();
}

std::optional<double> AmbientLightReader::lux()
{
    const std::optional<double> lux = m_files[value] < 0 ? open() : reread();
    // Also covers an open() that stored its files but computed a value that is not finite, so no
    // slot stays open after a failure.
    if (!lux)
        close();
    return lux;
}

std::optional<double> AmbientLightReader::open()
{
    const std::filesystem::path& folder = m_service.folder();
    if (m_service.kind() == AmbientLightService::Kind::appleSmc) {
        m_pair = true;
        auto [file, lux] = openNumber(folder / "light", true);
        m_files[value] = file;
        return lux;
    }
    m_pair = false;
    // An input file needs no offset or scale, so both spellings of it are tried before any raw
    // value.
    for (const std::string_view prefix : iioPrefixes) {
        if (auto [file, input] = openNumber(iioFile(folder, prefix, "input")); input) {
            m_files[value] = file;
            return input;
        }
    }
    for (const std::string_view prefix : iioPrefixes) {
        auto [file, raw] = openNumber(iioFile(folder, prefix, "raw"));
        if (!raw)
            continue;
        m_files[value] = file;
        const auto [offsetFile, offsetValue] = openIioAttribute(folder, prefix, "offset");
        const auto [scaleFile, scaleValue] = openIioAttribute(folder, prefix, "scale");
        m_files[offset] = offsetFile;
        m_files[scale] = scaleFile;
        // The offset is added before scaling: raw 200, offset 10 and scale 0.5 give 105. A missing
        // offset counts as 0 and a missing scale as 1.
        const double lux = (*raw + offsetValue.value_or(0)) * scaleValue.value_or(1);
        return std::isfinite(lux) ? std::optional(lux) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> AmbientLightReader::reread()
{
    const std::optional<double> reading = readFrom(m_files[value], m_pair);
    if (!reading || m_pair)
        return reading;
    // These defaults serve slots that open() left closed. A file that was open but can no longer
    // be read fails the whole reading, as falling back to the default would give a wrong level.
    std::optional<double> offsetValue = 0.0;
    std::optional<double> scaleValue = 1.0;
    if (m_files[offset] >= 0)
        offsetValue = readFrom(m_files[offset], false);
    if (m_files[scale] >= 0)
        scaleValue = readFrom(m_files[scale], false);
    if (!offsetValue || !scaleValue)
        return std::nullopt;
    const double lux = (*reading + *offsetValue) * *scaleValue;
    return std::isfinite(lux) ? std::optional(lux) : std::nullopt;
}

void AmbientLightReader::close()
{
    // Taken by reference, so closeFile() resets the slots themselves and lux() sees them as
    // closed.
    for (int& file : m_files)
        closeFile(file);
}

}   // namespace Platform
