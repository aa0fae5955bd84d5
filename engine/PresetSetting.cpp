#include "PresetSetting.h"

#include "Edition.h"
#include "StoredXml.h"

void PresetSetting::readFromXml (const juce::XmlElement& element)
{
    name = element.getStringAttribute ("name");
    getEdition().readPresetCabinet (*this, element);

    // A preset element without a child element keeps no state and sets no parameters.
    state.reset();

    for (auto* child : element.getChildIterator())
    {
        if (! child->isTextElement())
        {
            state = std::make_shared<juce::XmlElement> (*child);
            break;
        }
    }
}

std::unique_ptr<juce::XmlElement> PresetSetting::createXml (const juce::String& tagName) const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("name", name);
    getEdition().writePresetCabinet (*this, *element);

    if (state != nullptr)
    {
        // Text beside elements carries no parameter and cannot be stored on one line.
        auto copy = std::make_unique<juce::XmlElement> (*state);
        removeMixedText (*copy);
        element->addChildElement (copy.release());
    }

    return element;
}
