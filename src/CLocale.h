#pragma once

// The C locale as an object of its own, for the conversions that must not follow the user's
// locale (strtod_l, strerror_l) without touching the process's or the thread's locale.

#include <locale.h>

namespace wb {

class CLocale {
public:
    CLocale();
    ~CLocale();
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    // Null when the system could not make it (out of memory).
    [[nodiscard]] locale_t handle() const { return m_locale; }

private:
    locale_t m_locale;
};

}   // namespace wb
