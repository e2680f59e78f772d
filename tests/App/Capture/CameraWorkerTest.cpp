/*
 * Feeds a CameraWorker numbered frames on a clock the test sets, and checks which of them its
 * reader and its snapshots get. A frame's number is its red value; the reader notes the red it
 * sees, off the test's thread, so tests offer a frame, settle until the effect shows, then compare
 * the notes. The clock stands still unless a test moves it, so which frames are due doesn't depend
 * on the machine's speed.
 */
#include "App/Capture/CameraWorker.h"

#include <QTest>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

// A BGRA frame of one colour, its red channel telling frames apart.
QVideoFrame frame(int red, QSize size = QSize(64, 36))
{
    QVideoFrame f(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    EXPECT_TRUE(f.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Rows are found through bytesPerLine, since a row may be padded beyond four bytes a
            // pixel: pixel (3, 2) is at 2 * bytesPerLine + 12.
            uchar* p = f.bits(0) + y * f.bytesPerLine(0) + 4 * x;
            // BGRA8888 lies in memory as blue, green, red, alpha, so byte 2 is the one qRed later
            // gives back.
            p[0] = 10, p[1] = 20, p[2] = uchar(red), p[3] = 255;
        }
    f.unmap();
    return f;
}

// A worker with a clock the test sets and a reader that records the frames it read.
struct Fixture {
    std::atomic<double> now{100};
    std::mutex lock;
    std::vector<int> readReds;   // guarded by lock
    std::atomic<int> previews{0};
    std::atomic<bool> readerBusy{false};
    std::atomic<bool> holdReader{false};
    // Declared last, so that it is destroyed first, while the fields its callbacks use still
    // exist.
    CameraWorker worker{[this] { return reader(); },
                        {[this](const QImage&) { ++previews; }, [](const HandCamera::Reading&) {}},
                        [this] { return now.load(); }};

    CameraWorker::Reader reader()
    {
        return [this](const QImage& image) {
            // Set before the hold, so that a test can tell that a read is under way and stuck.
            readerBusy = true;
            while (holdReader)
                std::this_thread::yield();
            {
                const std::lock_guard guard(lock);
                readReds.push_back(qRed(image.pixel(0, 0)));
            }
            readerBusy = false;
            return HandCamera::Reading{};
        };
    }
    std::vector<int> reds()
    {
        const std::lock_guard guard(lock);
        return readReds;
    }
    std::optional<QImage> snapshot()
    {
        // Turns the callback into a plain return value; waiting on the future also keeps the
        // promise alive until the callback has used it.
        std::promise<std::optional<QImage>> taken;
        worker.snapshot([&](std::optional<QImage> image) { taken.set_value(std::move(image)); });
        return taken.get_future().get();
    }
};

// The worker handles each frame soon; wait until it has (or fail after a second).
void settle(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(CameraWorker, ReadsAtMostOneFramePerTenthOfASecondOfTheClock)
{
    Fixture f;
    f.worker.start();
    f.worker.offer(frame(1));
    settle([&] { return f.reds().size() == 1; });
    // The first read was at 100, so 100.05 and 100.09 are too early and 100.1 is due; counting
    // from there, 100.15 is too early and 100.21 is due.
    for (const auto& [time, red] : std::vector<std::pair<double, int>>{{100.05, 2}, {100.09, 3}, {100.1, 4}, {100.15, 5}, {100.21, 6}}) {
        f.now = time;
        const int before = f.previews;
        f.worker.offer(frame(red));
        // A preview comes for unread frames too, so it shows that the frame was handled before the
        // clock moves on.
        settle([&] { return f.previews > before; });
    }
    settle([&] { return f.reds().size() == 3; });
    EXPECT_EQ(f.reds(), (std::vector<int>{1, 4, 6}));
}

TEST(CameraWorker, KeepsOnlyTheNewestFrameWhileBusy)
{
    Fixture f;
    f.worker.start();
    f.holdReader = true;
    f.worker.offer(frame(1));
    // Frame 1 must be in the reader before more arrive, or a newer one could replace it.
    settle([&] { return f.readerBusy.load(); });
    // Makes the next frame due, so that only the dropping decides what is read.
    f.now = 100.5;
    for (int red = 2; red <= 6; ++red)
        f.worker.offer(frame(red));   // all but the last are dropped, never queued
    f.holdReader = false;
    settle([&] { return f.reds().size() == 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(f.reds(), (std::vector<int>{1, 6}));
}

TEST(CameraWorker, DropsFramesWhileOffAndNeverForgetsTheLastRead)
{
    Fixture f;
    f.worker.start();
    f.worker.offer(frame(1));
    settle([&] { return f.reds().size() == 1; });
    f.worker.stop();
    f.now = 101;
    f.worker.offer(frame(2));
    EXPECT_FALSE(f.snapshot()) << "a snapshot after stop finds no frame";
    f.worker.start();
    // The clock goes back on purpose: had stop forgotten the read at 100, frame 3 would be read at
    // once.
    f.now = 100.05;   // under a tenth after the read before the stop
    f.worker.offer(frame(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(f.reds(), (std::vector<int>{1}));
    f.now = 100.1;
    f.worker.offer(frame(4));
    settle([&] { return f.reds().size() == 2; });
    EXPECT_EQ(f.reds(), (std::vector<int>{1, 4}));
}

TEST(CameraWorker, SnapshotGivesTheNewestFrameAndStopsStoring)
{
    Fixture f;
    f.worker.start();
    EXPECT_FALSE(f.snapshot()) << "no frame yet";
    // The snapshot switched reading off even though it found nothing, so the worker must be
    // started again.
    f.worker.start();
    f.worker.offer(frame(1));
    f.worker.offer(frame(2, QSize(1920, 1080)));
    const auto shot = f.snapshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), QSize(1920, 1080)) << "the whole frame, not the preview";
    EXPECT_EQ(qRed(shot->pixel(5, 5)), 2);
    f.worker.offer(frame(3));   // reading is off now: the frame is not stored
    // A snapshot keeps the stored frame, unlike stop, so the second one gives frame 2 again.
    const auto again = f.snapshot();
    ASSERT_TRUE(again);
    EXPECT_EQ(qRed(again->pixel(5, 5)), 2);
}

}   // namespace
