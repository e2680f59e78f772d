#include "Platform/AmbientLight/AmbientLightService.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace Platform {
namespace {

    // Sysfs attributes are a few bytes; a longer file is not one of them.
    std::optional<std::string> readAttribute(const std::filesystem::path& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return std::nullopt;
        std::array<char, 128> buffer{};
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed || n == buffer.size())
            return std::nullopt;
        return std::string(buffer.data(), n);
    }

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
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    std::optional<double> numberIn(const std::filesystem::path& path)
    {
        const auto text = readAttribute(path);
        return text ? number(trimmed(*text)) : std::nullopt;
    }

    constexpr std::array<std::string_view, 2> iioPrefixes{"in_illuminance_", "in_illuminance0_"};

    // A shared scale or offset may be spelled without the channel number, and the other way round.
    std::optional<double> iioAttribute(const std::filesystem::path& folder, std::string_view preferred, std::string_view name)
    {
        if (auto value = numberIn(folder / (std::string(preferred) + std::string(name))))
            return value;
        for (const std::string_view prefix : iioPrefixes) {
            if (prefix == preferred)
                continue;
            if (auto value = numberIn(folder / (std::string(prefix) + std::string(name))))
                return value;
        }
        return std::nullopt;
    }

    std::optional<double> iioLux(const std::filesystem::path& folder)
    {
        for (const std::string_view prefix : iioPrefixes) {
            if (const auto input = numberIn(folder / (std::string(prefix) + "input")))
                return input;
        }
        for (const std::string_view prefix : iioPrefixes) {
            const auto raw = numberIn(folder / (std::string(prefix) + "raw"));
            if (!raw)
                continue;
            const double offset = iioAttribute(folder, prefix, "offset").value_or(0);
            const double scale = iioAttribute(folder, prefix, "scale").value_or(1);
            const double lux = (*raw + offset) * scale;
            return std::isfinite(lux) ? std::optional(lux) : std::nullopt;
        }
        return std::nullopt;
    }

    // "(left,right)"
    std::optional<double> appleSmcLux(const std::filesystem::path& folder)
    {
        const auto text = readAttribute(folder / "light");
        if (!text)
            return std::nullopt;
        const std::string_view pair = trimmed(*text);
        const std::size_t comma = pair.find(',');
        if (pair.size() < 5 || pair.front() != '(' || pair.back() != ')' || comma == std::string_view::npos)
            return std::nullopt;
        const auto left = number(trimmed(pair.substr(1, comma - 1)));
        const auto right = number(trimmed(pair.substr(comma + 1, pair.size() - comma - 2)));
        if (!left || !right)
            return std::nullopt;
        return std::max(*left, *right);
    }

}   // namespace

std::optional<double> AmbientLightService::lux() const
{
    return m_kind == Kind::iio ? iioLux(m_folder) : appleSmcLux(m_folder);
}

}   // namespace Platform
