#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <mutex>

// The background thread on which impulse responses are read and prepared, one for the whole
// process: every loader holds it through a juce::SharedResourcePointer, and it stops with the
// last of them. Work is run one client at a time, in the order it was asked for.
class IrLoadThread : private juce::Thread
{
public:
    struct Client
    {
        virtual ~Client() = default;

        // Runs on the thread; does whatever work the client has waiting.
        virtual void runLoads() = 0;
    };

    IrLoadThread();
    ~IrLoadThread() override;

    // Has client.runLoads called soon; asked again while it is waiting, it runs once.
    void schedule (Client& client);

    // The client is not run again, and is not running when this returns.
    void cancel (Client& client);

private:
    void run() override;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Client*> waiting;
    Client* running = nullptr;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IrLoadThread)
};
