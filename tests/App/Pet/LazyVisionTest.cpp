/*
 * Checks when LazyVision makes its models and when it lets them go. Each test hands it a factory
 * that builds a CountingVision, then compares how many were made, asked and destroyed. The
 * counters are atomics in the test body, declared before the LazyVision, so they outlive the fakes
 * that refer to them.
 */
#include "App/Pet/LazyVision.h"

#include <QImage>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

class CountingVision final : public Platform::Vision {
public:
    explicit CountingVision(std::atomic<int>& calls, std::function<void()> onDestroyed = {})
        : m_calls(calls), m_onDestroyed(std::move(onDestroyed)) {}
    ~CountingVision() override
    {
        // Runs when the last owner lets the fake go, which is how a test sees that the models are
        // really gone.
        if (m_onDestroyed)
            m_onDestroyed();
    }
    std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage&) const override
    {
        ++m_calls;
        return std::vector<RecognizedObject>{};
    }
    std::optional<std::vector<InstanceObservation>> foregroundInstances(const QImage&, const std::optional<QRectF>&) const override
    {
        ++m_calls;
        return std::nullopt;
    }
    std::optional<std::vector<HandObservation>> detectHands(const QImage&, int) const override
    {
        ++m_calls;
        if (onHands)
            onHands();
        return std::nullopt;
    }
    std::function<void()> onHands;   // runs inside a request
    std::optional<std::vector<QRectF>> detectFaces(const QImage&) const override
    {
        ++m_calls;
        return std::vector<QRectF>{};
    }

private:
    std::atomic<int>& m_calls;
    std::function<void()> m_onDestroyed;
};

}   // namespace

TEST(LazyVisionTest, LoadsOnceOnTheFirstRequestEvenFromManyThreads)
{
    std::atomic<int> made = 0;
    std::atomic<int> calls = 0;
    const LazyVision vision([&] {
        ++made;
        return std::make_unique<CountingVision>(calls);
    });
    EXPECT_EQ(made, 0);   // nothing loaded at start
    QList<int> work(16);
    // blockingMap returns after all 16 items are done, so the counts below are final.
    QtConcurrent::blockingMap(work, [&](int&) {
        EXPECT_TRUE(vision.recognizeAnimals(QImage(4, 4, QImage::Format_RGB32)));
        EXPECT_TRUE(vision.detectFaces(QImage(4, 4, QImage::Format_RGB32)));
    });
    EXPECT_EQ(made, 1);
    // Two requests for each of 16 items: 16 × 2 = 32.
    EXPECT_EQ(calls, 32);
}

TEST(LazyVisionTest, ReleasedModelsGoOnceNoRequestHoldsThemAndLoadAgainWhenAsked)
{
    std::atomic<int> made = 0;
    std::atomic<int> gone = 0;
    std::atomic<int> calls = 0;
    LazyVision* self = nullptr;
    LazyVision vision([&] {
        ++made;
        auto models = std::make_unique<CountingVision>(calls, [&] { ++gone; });
        // A release from within a request: the request keeps the models until it returns.
        models->onHands = [&] {
            const int before = gone;
            self->release();
            EXPECT_EQ(gone, before);
        };
        return models;
    });
    // The factory runs at the first request, not in the constructor, so self is set before the
    // hook reads it.
    self = &vision;
    // A release with nothing loaded must not load anything.
    vision.release();
    EXPECT_FALSE(vision.isLoaded());
    EXPECT_EQ(made, 0);

    EXPECT_TRUE(vision.detectFaces(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_TRUE(vision.isLoaded());
    vision.release();
    EXPECT_FALSE(vision.isLoaded());
    EXPECT_EQ(gone, 1);

    // The request loads a second set, so made is 2. Its hook releases that set midway, and it is
    // destroyed once the request returns: gone goes from 1 to 2.
    EXPECT_FALSE(vision.detectHands(QImage(4, 4, QImage::Format_RGB32), 1));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(gone, 2);
    EXPECT_FALSE(vision.isLoaded());
}
