/*
 * Runs OpenCV's parallel loops on TBB, with a width set by the thread that starts them. A
 * ThreadCap stores its limit in a thread-local, which the backend put in place by install() reads
 * at each loop. Caps nest, so they must end in reverse order on the thread that made them.
 */
#include "Platform/Vision/ThreadCap.h"

#include <opencv2/core/parallel/parallel_backend.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <memory>

namespace Platform {

namespace {

// OpenCV calls its backend with no context of the caller's, so the cap can only be found through
// the calling thread; the capped thread's arena lives as long as its cap.
thread_local int capOfThisThread = 0;
thread_local std::unique_ptr<tbb::task_arena> arenaOfThisThread;

class CappedLoops final : public cv::parallel::ParallelForAPI {
public:
    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override
    {
        const auto run = [&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, tasks),
                              [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end(), data); });
        };
        // A cap of 1 runs the whole range on the caller, with no arena.
        if (capOfThisThread == 1) {
            body(0, tasks, data);
        } else if (capOfThisThread > 1) {
            // The one reserved slot is the caller's: a cap of 4 means the caller and up to three
            // workers. A nested cap of another size rebuilds the arena.
            if (!arenaOfThisThread || arenaOfThisThread->max_concurrency() != capOfThisThread)
                arenaOfThisThread = std::make_unique<tbb::task_arena>(capOfThisThread, 1);
            arenaOfThisThread->execute(run);
        } else {
            m_everyCore.execute(run);
        }
    }
    // TBB's index is negative outside an arena.
    int getThreadNum() const override { return std::max(tbb::this_task_arena::current_thread_index(), 0); }
    int getNumThreads() const override
    {
        return capOfThisThread > 0 ? capOfThisThread : m_everyCore.max_concurrency();
    }
    int setNumThreads(int) override { return getNumThreads(); }   // the cap decides, per thread
    const char* getName() const override { return "tessiv-capped-tbb"; }

private:
    tbb::task_arena m_everyCore;
};

}   // namespace

ThreadCap::ThreadCap(int threads) : m_previous(capOfThisThread)
{
    // Zero stands for uncapped, so lower requests become 1.
    capOfThisThread = std::max(threads, 1);
}

ThreadCap::~ThreadCap()
{
    capOfThisThread = m_previous;
    if (capOfThisThread == 0)
        arenaOfThisThread.reset();
}

void ThreadCap::install()
{
    cv::parallel::setParallelForBackend(std::make_shared<CappedLoops>(), false);
}

int ThreadCap::current()
{
    return capOfThisThread;
}

}   // namespace Platform
