/*
 * Stores JSON records as files and takes typed values out of them. write() formats and checks the
 * text, then writeBytes() fills a temporary file and renames it over the target; failures there
 * throw filesystem_error. read() answers with nothing when the file cannot be read or parsed. The
 * field readers look a key up and pass its value to a type check, which throws DecodeError on a
 * mismatch.
 */
#include "Kit/JsonRecord.h"

#include "Kit/Uuid.h"
#include "Platform/Files/Files.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace JsonRecord {

namespace {

// Records are small; a huge file is not one of ours and must not exhaust memory. Writing holds to
// the same limit, so that nothing is stored that could not be read back.
constexpr std::size_t maxRecordBytes = 16 * 1024 * 1024;

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}   // namespace

std::string pretty(const nlohmann::json& record)
{
    // nlohmann::json keeps object keys sorted; invalid UTF-8 is replaced rather than thrown.
    return record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void write(const std::filesystem::path& path, const nlohmann::json& record)
{
    const std::string text = pretty(record);
    // Checked before any file is touched, so a record that is too large leaves the stored one as
    // it was.
    if (text.size() > maxRecordBytes)
        fail("record too large", path, EFBIG);
    writeBytes(path, text);
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of string additions.
    std::string tempName = ".";
    // The temporary file lies in the target's own folder because rename() cannot cross file
    // systems. The random part keeps two writers of the same record apart.
    tempName.append(path.filename().string()).append(".").append(Uuid::random().lowerString()).append(".tmp");
    const std::filesystem::path temp = path.parent_path() / tempName;
    // O_EXCL makes the call fail rather than open a file that already has this name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create file", temp, errno);
    std::size_t written = 0;
    // write() may take fewer bytes than offered, so the loop goes on from what was written; an
    // interrupted call is simply repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept before the clean-up, since close() and unlink() may overwrite errno. A write of
            // 0 bytes sets no errno and would loop forever, so it counts as an I/O error.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("cannot write file", temp, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("cannot write file", temp, error);
    }
    // The rename replaces the target in one step: a reader finds either the old record or the
    // whole new one, never a part.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("cannot replace file", path, error);
    }
}

std::optional<nlohmann::json> read(const std::filesystem::path& path)
{
    const std::optional<std::string> text = Platform::Files::readRegular(path, maxRecordBytes);
    if (!text)
        return std::nullopt;
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

const nlohmann::json& field(const nlohmann::json& object, std::string_view key)
{
    // find() also gives end() when the value is not an object, so an array or a number is reported
    // as a missing key. The returned reference points into the object and must not outlive it.
    const auto it = object.find(key);
    if (it == object.end())
        throw DecodeError("missing key " + std::string(key));
    return *it;
}

namespace {

const nlohmann::json* present(const nlohmann::json& object, std::string_view key)
{
    const auto it = object.find(key);
    // A null counts as absent here, whereas field() returns it and the type check then refuses it.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

}   // namespace

double asNumber(const nlohmann::json& value)
{
    if (!value.is_number())
        throw DecodeError("not a number");
    const double d = value.get<double>();
    if (!std::isfinite(d))
        throw DecodeError("not a finite number");
    return d;
}

std::int64_t asInteger(const nlohmann::json& value)
{
    // Unsigned first: is_number_integer() holds for unsigned values too, and one above INT64_MAX
    // would wrap to a negative number.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw DecodeError("integer out of range");
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // A float holding a whole number ("3.0") is accepted, as other JSON writers produce it.
    const double d = asNumber(value);
    // The bounds lie just inside the 64-bit range, which ends near 9.22e18, because converting a
    // double beyond that range is undefined. 3.5 is refused by the floor test.
    if (d != std::floor(d) || d < -9.2e18 || d > 9.2e18)
        throw DecodeError("not an integer");
    return static_cast<std::int64_t>(d);
}

Uuid asUuid(const nlohmann::json& value)
{
    if (const std::optional<Uuid> id = Uuid::parse(asString(value)))
        return *id;
    throw DecodeError("not a UUID");
}

std::string asString(const nlohmann::json& value)
{
    if (!value.is_string())
        throw DecodeError("not a string");
    return value.get<std::string>();
}

double number(const nlohmann::json& object, std::string_view key)
{
    return asNumber(field(object, key));
}

std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key)
{
    // Absence is the one thing forgiven: a value that is present with the wrong type still throws.
    // The other optional readers keep the same rule.
    const nlohmann::json* v = present(object, key);
    return v ? std::optional(asNumber(*v)) : std::nullopt;
}

std::int64_t integer(const nlohmann::json& object, std::string_view key)
{
    return asInteger(field(object, key));
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* v = present(object, key);
    return v ? std::optional(asInteger(*v)) : std::nullopt;
}

std::string string(const nlohmann::json& object, std::string_view key)
{
    return asString(field(object, key));
}

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* v = present(object, key);
    return v ? std::optional(asString(*v)) : std::nullopt;
}

bool boolean(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json& v = field(object, key);
    // Strict: the numbers 0 and 1 and the text "true" are refused.
    if (!v.is_boolean())
        throw DecodeError("not a boolean");
    return v.get<bool>();
}

std::optional<bool> optionalBoolean(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw DecodeError("not a boolean");
    return v->get<bool>();
}

}   // namespace JsonRecord
