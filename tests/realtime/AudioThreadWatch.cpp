/*
 * Replaces malloc, calloc, realloc, free, posix_memalign, aligned_alloc and pthread_mutex_lock in
 * the test binary. Each forwards to glibc's __libc_* entry points or to the next
 * pthread_mutex_lock found through dlsym. While measuring is on, calls from a thread marked by
 * ScopedAudioThread are counted, and locked mutex addresses go into one of two fixed sets, one for
 * the audio thread and one for all other threads. sharedLocks intersects the two sets. A test
 * marks its audio thread, calls startMeasuring, runs, then calls stopMeasuring before reading the
 * results; nothing here resets the counters or sets, so they add up across tests in one process.
 */
#include "AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

// glibc's internal allocators: the replacements below call these so they do not call back into
// themselves.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    // Only the thread that set this flag sees it true; measuring is shared by every thread.
    thread_local bool isAudioThread = false;
    std::atomic<bool> measuring { false };
    std::atomic<std::size_t> allocationCount { 0 }, freeCount { 0 }, lockCount { 0 };

    // Fixed-size sets of mutex addresses: recording must not allocate.
    struct AddressSet
    {
        // Null marks an empty slot, and slots are never cleared.
        std::array<std::atomic<const void*>, 4096> slots {};

        void insert (const void* address) noexcept
        {
            // The low four bits are dropped because mutex addresses are aligned; for example,
            // 0x1000 >> 4 is 256, so probing starts at slot 256.
            auto index = (reinterpret_cast<std::uintptr_t> (address) >> 4) % slots.size();
            // Linear probing wraps around and stops after one full lap, so once all 4096 slots
            // hold other addresses the new one is dropped.
            for (std::size_t probe = 0; probe < slots.size(); ++probe, index = (index + 1) % slots.size())
            {
                const void* current = slots[index].load();
                if (current == address)
                    return;
                // On failure, compare_exchange_strong writes the slot's new value into current.
                if (current == nullptr && slots[index].compare_exchange_strong (current, address))
                    return;
                // Another thread claimed this slot with the same address first.
                if (current == address)
                    return;
            }
        }

        // Scans every slot rather than probing, so it finds an address wherever insert placed it.
        bool contains (const void* address) const noexcept
        {
            for (auto& slot : slots)
                if (slot.load() == address)
                    return true;
            return false;
        }
    };

    AddressSet audioLocks, otherLocks;

    // A place for a debugger breakpoint.
    __attribute__ ((noinline)) void onAudioThreadHeapCall() noexcept { asm volatile (""); }

    // Counts before the real call, so a failed allocation is counted too.
    void noteAllocation() noexcept
    {
        if (isAudioThread && measuring.load())
        {
            ++allocationCount;
            onAudioThreadHeapCall();
        }
    }

    // free(nullptr) is not counted.
    void noteFree (void* pointer) noexcept
    {
        if (pointer != nullptr && isAudioThread && measuring.load())
        {
            ++freeCount;
            onAudioThreadHeapCall();
        }
    }

    using LockFunction = int (*) (pthread_mutex_t*);

    LockFunction realLock()
    {
        // Resolved once, on the first lock; RTLD_NEXT finds the definition that follows this one
        // in lookup order.
        static LockFunction function = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return function;
    }
}

extern "C"
{
    void* malloc (size_t size)                 { noteAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)   { noteAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* pointer, size_t size) { noteAllocation(); return __libc_realloc (pointer, size); }
    void free (void* pointer)                  { noteFree (pointer); __libc_free (pointer); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void* aligned_alloc (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }

    // While measuring, every thread's locks are recorded, but only the audio thread's add to
    // lockCount.
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (measuring.load())
        {
            if (isAudioThread)
            {
                ++lockCount;
                audioLocks.insert (mutex);
            }
            else
            {
                otherLocks.insert (mutex);
            }
        }

        // The real lock always runs, measured or not.
        return realLock() (mutex);
    }
}

namespace AudioThreadWatch
{
    ScopedAudioThread::ScopedAudioThread()  { isAudioThread = true; }
    ScopedAudioThread::~ScopedAudioThread() { isAudioThread = false; }

    void startMeasuring() { measuring = true; }
    void stopMeasuring()  { measuring = false; }

    std::size_t allocations()   { return allocationCount.load(); }
    std::size_t frees()         { return freeCount.load(); }
    std::size_t blockingLocks() { return lockCount.load(); }

    // Counts distinct addresses in the audio set that also appear in the other set.
    std::size_t sharedLocks()
    {
        std::size_t shared = 0;
        for (auto& slot : audioLocks.slots)
            if (auto* address = slot.load(); address != nullptr && otherLocks.contains (address))
                ++shared;
        return shared;
    }

    void expectRealtimeSafe (int blocksDone)
    {
        EXPECT_GT (blocksDone, 100);
        EXPECT_EQ (allocations(), 0u);
        EXPECT_EQ (frees(), 0u);
        EXPECT_EQ (sharedLocks(), 0u);
        EXPECT_EQ (blockingLocks(), 0u) << "mutexes locked on the audio thread";
    }
}
