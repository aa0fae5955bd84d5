#pragma once

#include <juce_core/juce_core.h>

// What the cabinet stage loads, as the processor decided it: an impulse response by file or
// resource name, or embedded WAV data (not owned; the name is not used then); and what the
// stage takes instead when that leaves it without a response.
struct CabinetChoice
{
    struct Response
    {
        juce::String name;
        const void* data = nullptr;
        int size = 0;

        bool operator== (const Response& other) const noexcept
        {
            return name == other.name && data == other.data && size == other.size;
        }

        bool operator!= (const Response& other) const noexcept { return ! operator== (other); }
    };

    // False: the choice names nothing the stage could take, and it keeps what it has.
    bool named = false;
    Response response;

    // A factory cabinet's data, else the amp model's own cabinet by name, else nothing.
    Response fallback;
};
