#pragma once

#include <atomic>
#include <cstddef>

// Watches what a marked audio thread does: heap allocations and frees, and which mutexes it
// locks, so a test can fail when the audio path allocates or shares a lock with another thread.
namespace AudioThreadWatch
{
    // Marks the calling thread as the audio thread while the object lives.
    struct ScopedAudioThread
    {
        ScopedAudioThread();
        ~ScopedAudioThread();
    };

    void startMeasuring();
    void stopMeasuring();

    std::size_t allocations();
    std::size_t frees();
    std::size_t blockingLocks();

    // Mutexes locked by the audio thread that another thread also locked while measuring.
    std::size_t sharedLocks();

    // Expects that the audio thread ran more than 100 blocks and, while measuring, neither
    // allocated nor freed memory nor locked any mutex: one that no other thread happened to
    // lock during the run may still be held elsewhere, for as long as it likes, in a host.
    void expectRealtimeSafe (int blocksDone);
}
