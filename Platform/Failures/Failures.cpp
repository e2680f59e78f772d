/*
 * Turns the exception being handled into one log warning and one step of a process-wide counter,
 * so that a caller can swallow it and go on.
 */
#include "Platform/Failures/Failures.h"

#include <atomic>
#include <exception>

Q_LOGGING_CATEGORY(tessivFailure, "tessiv.failure")

namespace Platform::Failures {
namespace {

std::atomic<std::uint64_t>& handled()
{
    static std::atomic<std::uint64_t> count{0};
    return count;
}

}   // namespace

void noteHandled(const char* where) noexcept
{
    handled().fetch_add(1, std::memory_order_relaxed);
    try {
        try {
            // Rethrowing recovers the exception's type for the handlers below; outside a catch
            // block there is nothing to rethrow, and the plain warning is logged.
            if (const std::exception_ptr current = std::current_exception())
                std::rethrow_exception(current);
            qCWarning(tessivFailure, "%s: failed", where);
        } catch (const std::exception& e) {
            qCWarning(tessivFailure, "%s: %s", where, e.what());
        } catch (...) {
            qCWarning(tessivFailure, "%s: failed with an exception of an unknown type", where);
        }
    } catch (...) {
        // The log itself failed (no memory for the message); the count still holds.
    }
}

std::uint64_t handledCount() noexcept
{
    return handled().load(std::memory_order_relaxed);
}

}   // namespace Platform::Failures
