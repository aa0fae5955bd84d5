#include "DefinitionKey.h"
#include "EditionSettings.h"

const EditionSettings& getEditionSettings()
{
    static const EditionSettings settings {
        TORVO_PRODUCT_NAME,
        TORVO_VERSION,
        TORVO_DEFINITION_KEY,
        TORVO_AMP_LIST,
        {
            { "4x12 Closed Back", "vintorq_cab_4x12_closed.wav" },
            { "1x12 Open Back", "vintorq_cab_1x12_open.wav" },
            { "2x12 Closed Back", "vintorq_cab_2x12_closed.wav" },
            { "4x10 Open Back", "vintorq_cab_4x10_open.wav" },
        }
    };
    return settings;
}
