#pragma once

// Failures that the program handles by going on: work that must not unwind through the event
// loop, a best-effort save, a call whose outcome nobody waits for.
// Promise: noteHandled(), called inside a catch block, writes one warning under the logging
// category "tessiv.failure" naming where it happened and what the exception says (its what(), or
// that it was of another type), and counts it; handledCount() is that count since the process
// started, for the support report. Both are safe from any thread and never throw. The count is
// the process's one record of them, as the log is.

#include <QLoggingCategory>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(tessivFailure)

namespace Platform::Failures {

void noteHandled(const char* where) noexcept;
[[nodiscard]] std::uint64_t handledCount() noexcept;

}   // namespace Platform::Failures
