/*
 * Turns the keychain's callback-style read, write and remove into calls that hold the test until
 * the answer is in. Each passes a callback that fills a local result, then runs the event loop
 * until that result is set or the wait is over.
 */
#pragma once

// A keychain call, waited for on the event loop: its answer, or none when none came in time.

#include "Platform/Keychain/Keychain.h"
#include "tests/WaitUntil.h"

#include <chrono>
#include <optional>
#include <string>

namespace Answers {

using namespace std::chrono_literals;

// A missing secret is itself an answer: answered with no secret means the keychain gave none,
// while answered false means the callback never ran.
struct Read {
    bool answered = false;
    std::optional<std::string> secret;
};

inline Read read(Platform::Keychain& keychain, const QString& account, std::chrono::milliseconds timeout = 5s)
{
    Read result;
    keychain.read(account, timeout, [&](std::optional<std::string> secret) {
        result = {true, std::move(secret)};
    });
    // Two seconds longer than the keychain's own timeout, 7000 ms for the default 5s, so that its
    // timeout answer still arrives here.
    waitUntil([&] { return result.answered; }, static_cast<int>(timeout.count()) + 2000);
    return result;
}

inline std::optional<bool> write(Platform::Keychain& keychain, const QString& account, const std::string& secret,
                                 std::chrono::milliseconds timeout = 5s)
{
    std::optional<bool> result;
    keychain.write(account, secret, timeout, [&](bool kept) { result = kept; });
    waitUntil([&] { return result.has_value(); }, static_cast<int>(timeout.count()) + 2000);
    return result;
}

inline std::optional<bool> remove(Platform::Keychain& keychain, const QString& account,
                                  std::chrono::milliseconds timeout = 5s)
{
    std::optional<bool> result;
    keychain.remove(account, timeout, [&](bool removed) { result = removed; });
    waitUntil([&] { return result.has_value(); }, static_cast<int>(timeout.count()) + 2000);
    return result;
}

}   // namespace Answers
