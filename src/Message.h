#pragma once

// Messages across the C interface: written into the caller's buffer, cut to fit, and the system's
// error texts in English whatever the user's locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace wb {

// Writes text and a terminating zero into err; nothing when err is NULL or errlen is 0.
void writeError(char* err, std::size_t errlen, std::string_view text);
// The system's text for an errno value, as the C locale words it.
[[nodiscard]] std::string systemErrorText(int errnum);

}   // namespace wb
