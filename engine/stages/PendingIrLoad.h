#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Hands impulse-response loads from the message thread to the thread that runs a convolution.
// juce::dsp::Convolution must not be loaded or reset while another thread processes it, so the
// message thread only posts the latest request here; the audio thread takes it at the start of a
// block and forwards it (JUCE's loads are wait-free there, the file is read on JUCE's own thread).
// One posting thread, one taking thread; a newer request replaces one not yet taken.
class PendingIrLoad
{
public:
    PendingIrLoad() = default;

    // Posting side. The data must outlive the convolution (embedded or factory data).
    void postMemory (const void* data, size_t dataSize, size_t sizeLimit, bool resetAfter);
    void postFile (const juce::File& file, size_t sizeLimit, bool resetAfter);
    void postReset();

    // Taking side: forwards the latest request, if any. Returns true when a response was handed
    // over. Never allocates, never waits.
    bool applyTo (juce::dsp::Convolution& convolution) noexcept;

    // True when JUCE can read the data or the file as audio with at least one sample; JUCE would
    // otherwise replace the previous response with a unit impulse.
    static bool isReadableAudio (const void* data, size_t dataSize);
    static bool isReadableAudio (const juce::File& file);

private:
    struct Request
    {
        enum class Source { none, memory, file };

        Source source = Source::none;
        const void* data = nullptr;
        size_t dataSize = 0;
        juce::File file;
        size_t sizeLimit = 0;
        bool resetAfter = false;
    };

    void post (Request request);

    // Triple buffer: the poster owns slots[writeIndex], the taker slots[readIndex]; the third
    // index sits in `middle`, with freshBit set while it holds a request not yet taken.
    static constexpr int freshBit = 4;
    std::array<Request, 3> slots;
    int writeIndex = 0;
    int readIndex = 1;
    std::atomic<int> middle { 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingIrLoad)
};
