#include "App/Pet/LazyVision.h"

#include <QImage>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingVision final : public Platform::Vision {
public:
    explicit CountingVision(std::atomic<int>& calls) : m_calls(calls) {}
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
        return std::nullopt;
    }
    std::optional<std::vector<QRectF>> detectFaces(const QImage&) const override
    {
        ++m_calls;
        return std::vector<QRectF>{};
    }

private:
    std::atomic<int>& m_calls;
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
    QtConcurrent::blockingMap(work, [&](int&) {
        EXPECT_TRUE(vision.recognizeAnimals(QImage(4, 4, QImage::Format_RGB32)));
        EXPECT_TRUE(vision.detectFaces(QImage(4, 4, QImage::Format_RGB32)));
    });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(calls, 32);
}
