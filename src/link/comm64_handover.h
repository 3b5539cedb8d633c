#pragma once
// The hand-over between a port's event thread and the thread that owns the
// TComm64: the event thread posts each event and waits until the handlers
// have run, one event at a time. Close ends any wait at once by setting stop,
// so it never waits for a thread that is itself waiting for the owner.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class TComm64;

// Handed over like an event mask when the port went away; never a real event bit.
constexpr uint32_t LineLostEvent = 0x80000000u;

struct EventHandOver {
    std::mutex m;
    std::condition_variable cv;
    // Set under m, on the owner thread; the owner reads it without m.
    std::atomic<bool> stop { false };
    bool finished = false;
    bool dispatchDone = false;
    TComm64* owner = nullptr; // used by the thread only under m while !stop

    // Event thread: runs the owner's handlers for mask; false once stopped.
    static bool handOver(const std::shared_ptr<EventHandOver>& self, uint32_t mask);
    // Event thread: the last thing it does.
    void markFinished();
    // Owner thread: no event is delivered after this returns.
    void requestStop();
    // Owner thread: waits at most ms for the event thread to end.
    void waitFinished(int ms);
};
