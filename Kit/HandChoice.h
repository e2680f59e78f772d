#pragma once

// Which hand strokes the pet: none, the emoji hand, or a hand of the hand library by its id.
// Its text form is what the preference "hand" holds: "", "emoji" or the id in upper case.

#include "Kit/Uuid.h"

#include <QString>

#include <functional>
#include <optional>

class HandChoice {
public:
    enum class Kind { none, emoji, captured };

    static HandChoice none() { return HandChoice(Kind::none, std::nullopt); }
    static HandChoice emoji() { return HandChoice(Kind::emoji, std::nullopt); }
    static HandChoice captured(const Uuid& id) { return HandChoice(Kind::captured, id); }
    // Never fails: "emoji", else UUID text of either case, else none (the empty text included).
    [[nodiscard]] static HandChoice fromRaw(const QString& rawValue);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The hand's id for a captured choice.
    [[nodiscard]] std::optional<Uuid> id() const { return m_id; }
    [[nodiscard]] QString rawValue() const;

    friend bool operator==(const HandChoice&, const HandChoice&) = default;

private:
    HandChoice(Kind kind, std::optional<Uuid> id) : m_kind(kind), m_id(id) {}

    Kind m_kind;
    std::optional<Uuid> m_id;
};

template <>
struct std::hash<HandChoice> {
    std::size_t operator()(const HandChoice& c) const noexcept;
};
