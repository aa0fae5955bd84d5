/*
 * Holds at most one waiting impulse-response load and runs it on the shared IrLoadThread; each
 * post replaces what waits and takes a new ticket, so a read that finishes after a newer post or a
 * prepare is no longer the latest. During prepare, posts are read at once into the convolution
 * instead. Non-realtime blocks wait until no load waits or is being read.
 */
#include "PendingIrLoad.h"

namespace
{
    bool hasSamples (const juce::AudioFormatReader* reader)
    {
        return reader != nullptr && reader->numChannels > 0 && reader->lengthInSamples > 0 && reader->sampleRate > 0.0;
    }
}

PendingIrLoad::PendingIrLoad (PartitionedConvolution& target)
    : convolution (target)
{
}

PendingIrLoad::~PendingIrLoad()
{
    // Waits for a load being read: it writes into the convolution.
    loader->cancel (*this);
}

void PendingIrLoad::postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter)
{
    const ScopedPosting posting (*this);
    Load load;
    load.sizeLimit = sizeLimit;
    load.resetAfter = resetAfter;

    if (data != nullptr && dataSize > 0)
        load.data.append (data, dataSize);

    post (std::move (load));
}

void PendingIrLoad::postFile (const juce::File& file, size_t sizeLimit, bool resetAfter)
{
    const ScopedPosting posting (*this);
    Load load;
    load.file = file;
    load.sizeLimit = sizeLimit;
    load.resetAfter = resetAfter;
    post (std::move (load));
}

void PendingIrLoad::postReset()
{
    const ScopedPosting posting (*this);

    // While preparing, the reset is left out: prepare resets the convolution itself once the
    // response is in place.
    if (! preparing)
        convolution.requestReset();
}

void PendingIrLoad::post (Load load)
{
    // Unreadable data keeps the previous response.
    if (preparing)
    {
        convolution.setImpulseResponse (read (load));
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (loadLock);
        // A newer ticket makes any read still in flight stale for isLatest.
        load.ticket = ++latestTicket;
        // Overwrites a load not yet started, so only the newest is read.
        waiting = std::move (load);
        loading = true;
    }

    loader->schedule (*this);
}

void PendingIrLoad::prepare (double sampleRate, int maximumBlockSize, const std::function<void()>& postResponse)
{
    const ScopedPosting posting (*this);

    // What was posted before is older than the response chosen now.
    {
        const std::lock_guard<std::mutex> guard (loadLock);
        waiting.reset();
        ++latestTicket;
        // loading stays true only while a read is in progress, and that read's ticket is now
        // stale.
        loading = reading;
    }

    loaded.notify_all();

    // Makes post act at once for the response chosen by postResponse.
    preparing = true;

    if (postResponse != nullptr)
        postResponse();

    preparing = false;

    convolution.prepare (sampleRate, maximumBlockSize);
    convolution.reset();
}

void PendingIrLoad::runLoads()
{
    for (;;)
    {
        Load load;

        {
            const std::lock_guard<std::mutex> guard (loadLock);

            // Nothing waits: both flags clear and prepareBlock is woken.
            if (! waiting.has_value())
            {
                reading = false;
                loading = false;
                loaded.notify_all();
                return;
            }

            load = std::move (*waiting);
            waiting.reset();
            reading = true;
        }

        // Read outside the lock so new posts are not held up; one posted meanwhile is taken on the
        // next turn.
        const auto response = read (load);
        const auto ticket = load.ticket;
        const auto isLatest = [this, ticket] { return latestTicket.load() == ticket; };

        convolution.loadImpulseResponse (response, isLatest);

        // Only the newest load asks for a reset.
        if (load.resetAfter && isLatest())
            convolution.requestReset();
    }
}

void PendingIrLoad::prepareBlock (bool nonRealtime)
{
    if (! nonRealtime)
        return;

    std::unique_lock<std::mutex> guard (loadLock);
    // Blocks the caller until runLoads has taken the waiting load and finished its read.
    loaded.wait (guard, [this] { return ! waiting.has_value() && ! reading; });
}

ImpulseResponseLoader::Response PendingIrLoad::read (const Load& load)
{
    // A set file wins; otherwise the copied bytes are read, empty if none were given.
    if (load.file != juce::File())
        return ImpulseResponseLoader::read (load.file, load.sizeLimit);

    return ImpulseResponseLoader::read (load.data.getData(), load.data.getSize(), load.sizeLimit);
}

bool PendingIrLoad::isReadableAudio (const void* data, size_t dataSize)
{
    if (data == nullptr || dataSize == 0)
        return false;

    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        manager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, dataSize, false)));

    return hasSamples (reader.get());
}

bool PendingIrLoad::isReadableAudio (const juce::File& file)
{
    return hasSamples (ImpulseResponseLoader::openWav (file).get());
}
