/*
 * Owns one C locale, freed only if newlocale made it.
 */
#include "src/CLocale.h"

namespace wb {

CLocale::CLocale() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}

CLocale::~CLocale()
{
    if (m_locale)
        freelocale(m_locale);
}

}   // namespace wb
