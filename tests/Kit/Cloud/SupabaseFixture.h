#pragma once

// The hosted backend over the loopback service, with the small helpers that run its calls to the
// end: the fixture of the backend's tests.

#include "Kit/Cloud/SupabaseBackend.h"
#include "Platform/HostedClient/SessionStore.h"
#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

template <class T>
inline std::optional<CloudError> failure(QCoro::Task<T> task)
{
    const Started<T> started(std::move(task));
    EXPECT_TRUE(started.waitDone());
    EXPECT_FALSE(started.otherFailure()) << *started.otherFailure();
    return started.error();
}

template <class T>
inline T value(QCoro::Task<T> task)
{
    const Started<T> started(std::move(task));
    EXPECT_TRUE(started.waitDone());
    EXPECT_FALSE(started.error()) << started.error()->serverText() << " " << static_cast<int>(started.error()->kind());
    if (!started.value())
        throw std::runtime_error("the call failed");   // ends the test, which has failed already
    return *started.value();
}

inline void succeeds(QCoro::Task<> task)
{
    const Started<> started(std::move(task));
    EXPECT_TRUE(started.waitDone());
    EXPECT_FALSE(started.error()) << started.error()->serverText() << " " << static_cast<int>(started.error()->kind());
    EXPECT_FALSE(started.otherFailure());
}

class SupabaseBackendTest : public testing::Test {
protected:
    std::unique_ptr<SupabaseBackend> makeBackend(Platform::SessionStore& store,
                                                 Platform::HostedClient::Options options = {})
    {
        options.now = [this] { return QDateTime::currentSecsSinceEpoch() + clockAhead; };
        return std::make_unique<SupabaseBackend>(CloudConfig{service.url(), service.key()}, store, options);
    }

    // Signs in through the service's own e-mail code.
    CloudSession signIn(SupabaseBackend& on, const QString& email = QStringLiteral("mia@example.com"))
    {
        service.setStateful(true);
        succeeds(on.sendCode(email));
        return value(on.verify(email, service.code(email).value_or(QString())));
    }

    [[nodiscard]] QByteArray bearer() const
    {
        const auto stored = store.held(QStringLiteral("sb-127-auth-token"));
        return "Bearer " + QByteArray::fromStdString(Platform::HostedSession::fromJson(stored.value_or("")).value().accessToken);
    }

    LoopbackService service;
    std::int64_t clockAhead = 0;   // seconds the backend's clock runs ahead of the service's
    mutable Platform::MemorySessionStore store;
    std::unique_ptr<SupabaseBackend> backend = makeBackend(store);
};

