/*
 * Turns a choice of hand into its preference text and back, and hashes it by kind and id.
 */
#include "Kit/HandChoice.h"

HandChoice HandChoice::fromRaw(const QString& rawValue)
{
    if (rawValue == QLatin1StringView("emoji"))
        return emoji();
    if (const std::optional<Uuid> id = Uuid::parse(rawValue))
        return captured(*id);
    return none();
}

QString HandChoice::rawValue() const
{
    switch (m_kind) {
    case Kind::none:
        break;
    case Kind::emoji:
        return QStringLiteral("emoji");
    case Kind::captured:
        // Only captured() makes this kind, and it always sets the id, so the dereference holds.
        return m_id->upper();
    }
    return QString();
}

std::size_t std::hash<HandChoice>::operator()(const HandChoice& c) const noexcept
{
    const std::size_t kind = static_cast<std::size_t>(c.kind());
    return c.id() ? std::hash<Uuid>()(*c.id()) * 3 + kind : kind;
}
