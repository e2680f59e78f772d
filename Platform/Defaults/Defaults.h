#pragma once

// The user's settings of one application: typed values under text keys, kept per domain.
// Promise: one domain is one file, <folder>/<domain>.json, where the folder is the XDG config
// folder ($XDG_CONFIG_HOME, else ~/.config) unless the constructor names another. Values are
// booleans, integers, finite doubles, texts, byte data, and lists and maps of these; each reads
// back with the kind it was stored as, and a typed getter answers its neutral value (false, 0,
// nothing) for a value of another kind. Registered defaults answer whenever nothing is stored and
// are never written to the file. Every change is saved at once, atomically (a new file replaces
// the old one whole); when a save fails the values stay in memory, the old file stays as it was
// and the next change tries again. `changed` is emitted after every change, on the thread that
// made it. A file that is missing or cannot be read counts as an empty domain; an unreadable file
// is first moved aside to <domain>.json.unreadable (then -2, -3, ...) so that the next save cannot
// destroy what it held, and when it cannot be moved nothing is saved. Only a regular file is read
// (a link to one is followed), at most 16 MiB and nested at most 256 levels deep; anything else
// counts as unreadable, so a change that would make the file larger or deeper than that is
// refused: the setter answers false, the key keeps what it held and the file stays. An entry that
// is not a value of ours (another kind, an integer beyond 64 bits) is not readable, but is kept
// and written back unchanged until its key is set or removed. A domain name that could not be a
// file name (empty, starting with a dot, holding a slash) keeps its values in memory only. Safe to use from any thread;
// never throws.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <string>

namespace Platform {

class Defaults : public QObject {
    Q_OBJECT
public:
    // Entries of the file that are not values of ours, as their JSON text.
    using Unknown = QMap<QString, QByteArray>;

    // The application's own domain.
    static constexpr QLatin1StringView standardDomain{"com.halvane.tessiv"};
    // $XDG_CONFIG_HOME, else ~/.config.
    static QString standardFolder();

    explicit Defaults(QString domain = QString(standardDomain), QString folder = standardFolder(), QObject* parent = nullptr);
    ~Defaults() override;

    [[nodiscard]] QString domain() const { return m_domain; }

    // Merged into the registration layer, replacing earlier registrations of the same keys; `changed`
    // only when a registration is new or different.
    void registerDefaults(const QVariantMap& defaults);
    // The volatile layer: read before the stored values, never saved and never changed by the
    // setters; each call replaces what it held (values of other kinds are left out). `changed`
    // after each call.
    void setVolatileDomain(const QVariantMap& values);
    void removeVolatileDomain() { setVolatileDomain({}); }

    [[nodiscard]] bool boolean(QAnyStringView key) const;
    // An integer, or a double cut to a whole number.
    [[nodiscard]] qint64 integer(QAnyStringView key) const;
    // A double or an integer.
    [[nodiscard]] double number(QAnyStringView key) const;
    [[nodiscard]] std::optional<QString> string(QAnyStringView key) const;
    [[nodiscard]] std::optional<QByteArray> data(QAnyStringView key) const;
    // The stored value of any kind, else the registered one, else nothing.
    [[nodiscard]] std::optional<QVariant> object(QAnyStringView key) const;
    // Whether a value is stored for the key; registered defaults do not count.
    [[nodiscard]] bool contains(QAnyStringView key) const;

    // Each setter answers false when it refused the value (the key keeps what it held): a value
    // that would make the file unreadable, and for setNumber a non-finite number.
    bool setBoolean(QAnyStringView key, bool value);
    bool setInteger(QAnyStringView key, qint64 value);
    bool setNumber(QAnyStringView key, double value);
    bool setString(QAnyStringView key, const QString& value);
    bool setData(QAnyStringView key, const QByteArray& value);
    // Any value of the kinds above; false and no change for any other kind.
    bool setObject(QAnyStringView key, const QVariant& value);
    void remove(QAnyStringView key);

    // What a domain holds on disk, without registered defaults: this object's own values for its
    // own domain, else the named domain's file; nothing when that domain has no file or the name
    // could not be a file name.
    [[nodiscard]] std::optional<QVariantMap> persistentDomain(const QString& name) const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::optional<QVariant> lookup(QAnyStringView key) const;
    bool store(const QString& key, std::optional<QVariant> value);
    void save(const std::string& text) const;

    const QString m_domain;
    const QString m_folder;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QVariantMap m_registered;
    QVariantMap m_volatile;
    Unknown m_unknown;
    bool m_saveBlocked = false;   // an unreadable file could not be moved out of the way
};

}   // namespace Platform
