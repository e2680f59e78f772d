#pragma once

// A cap on the threads that OpenCV's parallel loops use for the work of one thread, such as a
// camera's live reads, without slowing the loops of any other thread.
// Promise:
// - install() puts this layer's loop backend in place of OpenCV's own; call it once from the
//   program's main (or a test's, or a benchmark's) before any other OpenCV work, as OpenCV asks.
// - While a ThreadCap lives on a thread, the parallel loops that thread starts run on at most
//   `threads` threads, the thread itself included, in a task arena of that thread's own; loops of
//   other threads run as before, on every core.
// - Without install(), a ThreadCap changes nothing. OpenCV runs one loop of the process in
//   parallel at a time; a loop started while another runs goes on its own thread alone.

namespace Platform {

class ThreadCap {
public:
    explicit ThreadCap(int threads);
    ~ThreadCap();
    ThreadCap(const ThreadCap&) = delete;
    ThreadCap& operator=(const ThreadCap&) = delete;

    static void install();
    // The cap of the calling thread, or 0 when it has none.
    [[nodiscard]] static int current();

private:
    int m_previous;
};

}   // namespace Platform
