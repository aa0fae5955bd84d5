#include "AmpModelStyle.h"

std::vector<AmpModelStyle> AmpModelStyle::forEdition (const juce::String& edition)
{
    using C = juce::Colour;

    if (edition == "kelpin")
        return {
            // Seaglass Clean and Driftwood Crunch: sea-green covering, sand cloth, pale brass plate.
            { "kelpin_bg_shore.png", "Seaglass", "CLEAN",
              C (0xff2f5b57), 3.4f, C (0xffe9e2cc),
              false, C (0xffb9ab88), C (0xff978a68),
              C (0xffcdbf92), 1.1f, C (0xff1d2420),
              C (0xffe8fff6), C (0xff3f9d8c), C (0xff0f2f2a),
              C (0xff5fe0c4), 61u,
              "kelpin", "Driftwood", "CRUNCH" },
            // Undertow Lead and Fathom Thunder: navy covering, black steel mesh, dark titanium plate.
            { "kelpin_bg_deep.png", "Undertow", "LEAD",
              C (0xff141b2a), 4.0f, C (0xff6f8fb8),
              true, C (0xff2c3442), C (0xff2c3442),
              C (0xff2e3644), 1.7f, C (0xffe4ecf6),
              C (0xffeaf4ff), C (0xff3c78c8), C (0xff070b14),
              C (0xff49a6ff), 79u,
              "kelpin", "Fathom", "HIGH GAIN" },
        };

    return {
        // Clean: ivory covering, silver-grey cloth, bright chrome plate.
        { "vintorq_bg_aurora.png", "Aurora", "CLASS-A CHIME",
          C (0xffe4dcc6), 3.2f, C (0xfff4f1e8),
          false, C (0xff8d959c), C (0xffb3b9be),
          C (0xffd7dadd), 1.0f, C (0xff1b2430),
          C (0xff9ff0e0), C (0xff2f8fa0), C (0xff13343d),
          C (0xff35c2b4), 11u },
        // Crunch: chocolate covering, wheat cloth, copper plate.
        { "vintorq_bg_copper.png", "Copper", "BRITISH BREAKUP",
          C (0xff4a2f22), 3.0f, C (0xffe7d6b0),
          false, C (0xffb4976a), C (0xff8a6c45),
          C (0xffc27a4c), 1.2f, C (0xff2a160c),
          C (0xfffbd7b0), C (0xffa8582c), C (0xff3a1a0b),
          C (0xffff9a3c), 23u },
        // Lead: black covering, oxblood cloth, brushed brass plate.
        { "vintorq_bg_ember.png", "Ember", "CASCADED PREAMP",
          C (0xff1d1c1c), 3.0f, C (0xffc8342a),
          false, C (0xff5e1a1a), C (0xff3a1010),
          C (0xffc9a652), 1.3f, C (0xff1c1206),
          C (0xffffd08a), C (0xffd2381e), C (0xff2a0805),
          C (0xffff5a1f), 37u },
        // High gain: black covering with coarse grain, steel mesh, gunmetal plate.
        { "vintorq_bg_obsidian.png", "Obsidian", "HIGH-GAIN MODERN",
          C (0xff161618), 4.2f, C (0xff8a8f98),
          true, C (0xff3a3d44), C (0xff3a3d44),
          C (0xff3b3e45), 1.8f, C (0xffeef1f5),
          C (0xfff4f7fb), C (0xff7a5cc8), C (0xff0b0b10),
          C (0xff9d7cff), 53u },
    };
}
