#include "EditionSettings.h"

const EditionSettings& getEditionSettings()
{
    static const EditionSettings settings { TORVO_PRODUCT_NAME, TORVO_VERSION, TORVO_DEFINITION_KEY, TORVO_AMP_LIST };
    return settings;
}
