// The settings store over any file: reading never loses the file (it stays, or is moved aside
// whole), another store reads the same values from it, and what a save writes reads back as the
// same values of the same kinds.

#include "Platform/Defaults/Defaults.h"
#include "fuzz/Fuzz.h"

#include <QFile>

#include <algorithm>

namespace {

const QString domain = QStringLiteral("fuzz");

// Equal and of the same kind all the way down: QVariant's own equality calls 1, true and "1" equal.
bool same(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), same);
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        return x.keys() == y.keys() && std::equal(x.begin(), x.end(), y.begin(), same);
    }
    return a == b;
}

QByteArray contents(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.clear();
    const std::filesystem::path file = folder.write("fuzz.json", data, size);
    const std::filesystem::path aside = folder.path() / "fuzz.json.unreadable";
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString where = QString::fromStdString(folder.path().string());

    Platform::Defaults store(domain, where);
    if (std::filesystem::exists(aside)) {
        FUZZ_CHECK(!std::filesystem::exists(file) && contents(aside) == input);
        FUZZ_CHECK(store.persistentDomain(domain)->isEmpty());
        return 0;
    }
    FUZZ_CHECK(contents(file) == input);
    const QVariant values = *store.persistentDomain(domain);
    FUZZ_CHECK(same(QVariant(*Platform::Defaults(QStringLiteral("other"), where).persistentDomain(domain)), values));

    // A change and its undoing save the values the file held.
    const QString probe = QStringLiteral("\x01probe");
    if (store.contains(probe))
        return 0;
    store.setBoolean(probe, true);
    store.remove(probe);
    FUZZ_CHECK(same(QVariant(*Platform::Defaults(domain, where).persistentDomain(domain)), values));
    return 0;
}
