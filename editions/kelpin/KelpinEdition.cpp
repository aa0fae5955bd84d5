#include "DefinitionKey.h"
#include "EditionSettings.h"

// The second edition carries no factory cabinets: each amp model brings its own.
const EditionSettings& getEditionSettings()
{
    static const EditionSettings settings {
        TORVO_PRODUCT_NAME,
        TORVO_VERSION,
        TORVO_DEFINITION_KEY,
        TORVO_AMP_LIST,
        {}
    };
    return settings;
}
