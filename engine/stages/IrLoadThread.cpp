/*
 * One worker thread serves a first-in first-out queue of clients: schedule adds a client once, run
 * takes the front and calls runLoads with the mutex released, and cancel removes a client and
 * blocks until it is no longer the one running.
 */
#include "IrLoadThread.h"

#include <algorithm>

IrLoadThread::IrLoadThread()
    : juce::Thread ("Torvo IR loader")
{
    startThread (juce::Thread::Priority::low);
}

IrLoadThread::~IrLoadThread()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    stopThread (-1);
}

void IrLoadThread::schedule (Client& client)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (std::find (waiting.begin(), waiting.end(), &client) != waiting.end())
            return;

        waiting.push_back (&client);
    }

    changed.notify_all();
}

void IrLoadThread::cancel (Client& client)
{
    std::unique_lock<std::mutex> guard (lock);
    waiting.erase (std::remove (waiting.begin(), waiting.end(), &client), waiting.end());
    // Woken by the notify in run after each client finishes.
    changed.wait (guard, [&] { return running != &client; });
}

void IrLoadThread::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return stopping || ! waiting.empty(); });

        if (stopping)
            return;

        running = waiting.front();
        waiting.pop_front();

        // Unlocked so schedule and cancel can go on while the loads run.
        guard.unlock();
        running->runLoads();
        guard.lock();

        running = nullptr;
        changed.notify_all();
    }
}
