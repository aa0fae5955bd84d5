// Link-time sizes of the shared resources, taken from the generated table of the edition it is
// compiled into (each edition's resource library compiles this file against its own table).
#include "EmbeddedResources.h"
#include "BinaryData.h"

namespace BinaryDataSizes
{
    const int namedResourceListSize = BinaryData::namedResourceListSize;
    const int torvo_delay_lofi_ir_10ms_wavSize = BinaryData::torvo_delay_lofi_ir_10ms_wavSize;
    const int WorkSansRegular_ttfSize = BinaryData::WorkSansRegular_ttfSize;
    const int amps_xmlSize = BinaryData::amps_xmlSize;

#if TORVO_RESOURCES_HAVE_IMAGES
    const int _2020_4_pedals_pngSize = BinaryData::_2020_4_pedals_pngSize;
    const int CHANNELRIGHT_pngSize = BinaryData::CHANNELRIGHT_pngSize;
    const int CHANNELLEFT_pngSize = BinaryData::CHANNELLEFT_pngSize;
    const int pedalledon_pngSize = BinaryData::pedalledon_pngSize;
#else
    const int _2020_4_pedals_pngSize = 0;
    const int CHANNELRIGHT_pngSize = 0;
    const int CHANNELLEFT_pngSize = 0;
    const int pedalledon_pngSize = 0;
#endif
}

#if ! TORVO_RESOURCES_HAVE_IMAGES
// Built without the image generator: the shared images are absent.
namespace BinaryData
{
    const char* _2020_4_pedals_png = nullptr;
    const char* CHANNELRIGHT_png = nullptr;
    const char* CHANNELLEFT_png = nullptr;
    const char* pedalledon_png = nullptr;
}
#endif
