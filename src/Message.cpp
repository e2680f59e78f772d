/*
 * Fills error buffers for C callers and words errno values.
 */
#include "src/Message.h"

#include "src/CLocale.h"

#include <algorithm>
#include <cstring>

namespace wb {

void writeError(char* err, std::size_t errlen, std::string_view text)
{
    if (!err || errlen == 0)
        return;
    // One byte is kept for the zero: errlen 8 takes at most 7 characters.
    const std::size_t n = std::min(text.size(), errlen - 1);
    std::memcpy(err, text.data(), n);
    err[n] = '\0';
}

std::string systemErrorText(int errnum)
{
    const CLocale locale;
    if (!locale.handle())
        return "error " + std::to_string(errnum);
    // The text is copied into the result before locale is freed.
    return strerror_l(errnum, locale.handle());
}

}   // namespace wb
