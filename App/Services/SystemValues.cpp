/*
 * Reads short identifying texts from files under a root folder. contents() loads the raw bytes and
 * decoded() turns them into one trimmed line or nothing; for an os-release assignment unquoted()
 * strips the quoting in between. The two files of keys and values are scanned from the top, so an
 * earlier usable line wins. Nothing is cached, so the calls need no order.
 */
#include "App/Services/SystemValues.h"

#include <QByteArray>
#include <QFile>

namespace {

// Kernel and distribution files are small; a larger one is not what it claims to be.
constexpr qint64 maxBytes = 1 << 20;

std::optional<QString> decoded(QByteArray bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // The cuts come before the trim, so a text that opens with an empty line counts as absent:
    // "\nAB" gives nothing, not "AB".
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd >= 0)
        bytes.truncate(lineEnd);
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A file longer than maxBytes is cut there, not refused. One that cannot be opened gives nothing,
// while an empty one gives empty bytes.
std::optional<QByteArray> contents(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(maxBytes);
}

// The value of one os-release assignment, quoted as a shell would: "..." with backslash escapes,
// '...' literally, or bare.
QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.mid(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    QByteArray out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        // The backslash drops out and the character after it is kept, so "a\"b" yields a"b. A
        // backslash just before the closing quote has nothing to escape and stays.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

}   // namespace

std::optional<QString> SystemValues::model() const
{
    const auto bytes = contents(m_root / "sys/class/dmi/id/product_name");
    return bytes ? decoded(*bytes) : std::nullopt;
}

std::optional<QString> SystemValues::chip() const
{
    const auto bytes = contents(m_root / "proc/cpuinfo");
    if (!bytes)
        return std::nullopt;
    for (const QByteArray& line : bytes->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0 && line.left(colon).trimmed() == "model name")
            return decoded(line.mid(colon + 1));
    }
    return std::nullopt;
}

QString SystemValues::system() const
{
    // The first file that opens settles the answer, even when it holds no usable name; the second
    // is tried only if the first cannot be opened.
    for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
        const auto bytes = contents(m_root / file);
        if (!bytes)
            continue;
        for (const QByteArray& line : bytes->split('\n'))
            if (line.startsWith("PRETTY_NAME="))
                if (auto name = decoded(unquoted(line.mid(int(sizeof "PRETTY_NAME=") - 1))))
                    return *name;
        return QStringLiteral("Linux");
    }
    return QStringLiteral("Linux");
}

QString SystemValues::modelOrUnknown() const
{
    return model().value_or(QStringLiteral("unknown computer"));
}
