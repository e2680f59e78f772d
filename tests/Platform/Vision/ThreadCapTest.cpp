/*
 * Counts the distinct threads that run an OpenCV parallel loop, to check that a ThreadCap limits
 * the loops of its own thread while in scope, nests, and leaves other threads' loops alone.
 */
#include "Platform/Vision/ThreadCap.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The threads that run the stripes of one parallel loop long enough for every worker to join.
std::size_t threadsOfALoop()
{
    std::mutex lock;
    std::set<std::thread::id> seen;
    cv::parallel_for_(cv::Range(0, 64), [&](const cv::Range&) {
        {
            const std::lock_guard guard(lock);
            seen.insert(std::this_thread::get_id());
        }
        // Sleeping after the lock is released lets stripes overlap; one thread alone would need 64
        // × 2 = 128 ms, which gives the other workers time to take some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }, 64);
    return seen.size();
}

TEST(ThreadCap, LimitsTheLoopsOfTheCappedThreadOnly)
{
    if (std::thread::hardware_concurrency() < 4)
        GTEST_SKIP() << "fewer than four cores: every loop fits under the cap";
    Platform::ThreadCap::install();
    EXPECT_GT(threadsOfALoop(), 2U) << "an uncapped loop runs on every core";
    {
        const Platform::ThreadCap cap(2);
        EXPECT_EQ(Platform::ThreadCap::current(), 2);
        EXPECT_EQ(cv::getNumThreads(), 2);
        EXPECT_LE(threadsOfALoop(), 2U);
        {
            const Platform::ThreadCap alone(1);
            EXPECT_EQ(threadsOfALoop(), 1U);
        }
        EXPECT_LE(threadsOfALoop(), 2U);
    }
    // With no cap in scope, current() is 0.
    EXPECT_EQ(Platform::ThreadCap::current(), 0);
    std::size_t elsewhere = 0;
    std::thread other([&] { elsewhere = threadsOfALoop(); });
    {
        const Platform::ThreadCap cap(1);
        // Joining inside the block holds this thread's cap until the other loop has ended, and
        // lets elsewhere be read without a lock.
        other.join();
    }
    EXPECT_GT(elsewhere, 2U) << "another thread's cap leaves this one's loops alone";
}

}   // namespace
