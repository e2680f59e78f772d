/*
 * Checks two helpers around Qt's signals and event loop. Observable::publish stores a value and
 * emits the given signal only if the value changed; MainThread::post queues work that runs in the
 * thread of its context object on a later turn. The tests call processEvents() themselves to let
 * that turn happen.
 */
#include "Kit/MainThread.h"
#include "Kit/Observable.h"
#include "Platform/Failures/Failures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Covers both kinds of signal that publish accepts: one that passes the new value and one without
// arguments.
class Status : public QObject {
    Q_OBJECT
public:
    void setName(const QString& name) { Observable::publish(this, m_name, name, &Status::nameChanged); }
    void setCount(int count) { Observable::publish(this, m_count, count, &Status::countChanged); }
    QString name() const { return m_name; }
Q_SIGNALS:
    void nameChanged(const QString& name);
    void countChanged();

private:
    QString m_name;
    int m_count = 0;
};

}   // namespace

TEST(ObservableTest, EmitsOnlyOnChange)
{
    Status status;
    QSignalSpy names(&status, &Status::nameChanged);
    QSignalSpy counts(&status, &Status::countChanged);
    status.setName(QStringLiteral("Tom"));
    status.setName(QStringLiteral("Tom"));
    // The count starts at 0, so this is no change and only the 2 emits.
    status.setCount(0);
    status.setCount(2);
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.at(0).at(0).toString(), QStringLiteral("Tom"));
    EXPECT_EQ(counts.count(), 1);
}

TEST(MainThreadTest, PostRunsOnALaterTurnAndIsDroppedWithItsContext)
{
    auto context = std::make_unique<QObject>();
    int ran = 0;
    MainThread::post(context.get(), [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);

    MainThread::post(context.get(), [&] { ++ran; });
    // The context dies while the work is still queued, so ran stays at 1.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadTest, WorkThatThrowsStopsThereAndIsCountedAsAFailure)
{
    QObject context;
    // The counter is shared beyond this test, so only the difference is compared.
    const std::uint64_t before = Platform::Failures::handledCount();
    int after = 0;
    MainThread::post(&context, [] { throw std::runtime_error("no space left"); });
    // Queued behind the work that throws, to show that the exception does not stop later work.
    MainThread::post(&context, [&] { ++after; });
    QCoreApplication::processEvents();
    EXPECT_EQ(Platform::Failures::handledCount(), before + 1);
    EXPECT_EQ(after, 1);
}

TEST(MainThreadTest, WorkPostedFromAnotherThreadRunsOnTheContextsThread)
{
    QObject context;
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] { MainThread::post(&context, [&] { ranOn = QThread::currentThread(); }); }));
    worker->start();
    // Once the worker has finished, its post is certain to be queued. Without the wait,
    // processEvents() could come too early and leave ranOn null.
    worker->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, context.thread());
}

#include "ObservableTest.moc"
