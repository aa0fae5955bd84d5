/*
 * Fills the amp collection from embedded resources and decides which cabinet to load. Each loader
 * has a form taking a resource lookup, and the no-argument form uses getEmbeddedResource. Amps
 * come from an XML list whose Amp entries name definition resources, which are read as ASCII,
 * deciphered with the edition key, parsed and given their user presets. The cabinet choice pairs
 * the edition's named response with a fallback taken from the factory list, and
 * settleCabinetChoice clears a failing custom file and resets an unusable factory index.
 */
#include "AmpCollection.h"

#include "DefinitionReader.h"
#include "Edition.h"
#include "EditionSettings.h"
#include "EmbeddedResources.h"
#include "StoredXml.h"

namespace
{
    const char* lookUpEmbedded (juce::String& name, int& size)
    {
        return getEmbeddedResource (name, size);
    }

    juce::String findResourceText (const AmpCollection::ResourceLookup& lookup, const juce::String& fileName)
    {
        // The lookup takes the name by reference, so it gets a copy.
        auto name = fileName;
        int size = 0;
        const auto* data = lookup (name, size);

        if (data == nullptr || size <= 0)
            return {};

        // Definition resources are ASCII text; anything else does not decode.
        for (int i = 0; i < size; ++i)
            if (data[i] == 0 || (unsigned char) data[i] > 127)
                return {};

        // The length is passed, so the data needs no terminator.
        return juce::String (data, (size_t) size);
    }
}

void AmpCollection::loadFactoryIrs()
{
    loadFactoryIrs (lookUpEmbedded);
}

void AmpCollection::loadFactoryIrs (const ResourceLookup& lookup)
{
    // One entry per edition cabinet, in edition order, so a menu index is an edition index.
    for (const auto& cabinet : getEditionSettings().factoryCabinets)
    {
        auto entry = std::make_unique<FactoryIr>();
        entry->displayName = cabinet.displayName;

        auto name = cabinet.sourceFileName;
        int size = 0;

        if (const auto* data = lookup (name, size); data != nullptr && size > 0)
        {
            entry->data = data;
            entry->size = size;
        }

        factoryIrs.push_back (std::move (entry));
    }
}

void AmpCollection::loadAmps()
{
    loadAmps (lookUpEmbedded);
}

void AmpCollection::loadAmps (const ResourceLookup& lookup)
{
    const auto& edition = getEditionSettings();

    auto listName = edition.ampListResource;
    int listSize = 0;
    const auto* listData = lookup (listName, listSize);

    // A missing or unparseable list leaves the amps as they were.
    if (listData == nullptr || listSize <= 0)
        return;

    const auto list = parseStoredXml (listData, (size_t) listSize);

    if (list == nullptr)
        return;

    for (auto* entry : list->getChildIterator())
    {
        if (entry->getTagName() != "Amp")
            continue;

        const auto text = findResourceText (lookup, entry->getStringAttribute ("fileName"));
        const auto definition = decipherDefinition (text, edition.definitionKey);

        if (definition == nullptr)
            continue;

        // User presets are read into each model before it is added.
        auto settings = readDefinition (*definition);
        readUserPresets (*settings);
        amps.push_back (std::move (settings));
    }
}

std::shared_ptr<SoundSettings> AmpCollection::getCurrentSoundSettings() const
{
    // The cast makes a negative index huge, so it fails the bound. For example, -1 falls back to
    // the first amp.
    const auto index = currentAmpIndex.load();

    if ((size_t) index < amps.size())
        return amps[(size_t) index];

    if (! amps.empty())
        return amps.front();

    return {};
}

bool AmpCollection::isUsableFactoryIr (int index) const
{
    return index >= 0 && (size_t) index < factoryIrs.size() && factoryIrs[(size_t) index] != nullptr
        && factoryIrs[(size_t) index]->data != nullptr && factoryIrs[(size_t) index]->size > 0;
}

CabinetChoice AmpCollection::chooseCabinet (const SoundSettings* settings) const
{
    CabinetChoice choice;
    choice.named = getEdition().chooseCabinetResponse (settings, *this, choice.response);

    // Starting from the selected index, each unusable index is replaced by the next list position.
    // For example, selected 5 is unusable and 0 is unusable, so 1 is used if it has data. If none
    // qualifies, index ends at the last entry and fails the check below.
    auto index = selectedFactoryIr.load();

    for (int i = 0; ! isUsableFactoryIr (index) && (size_t) i < factoryIrs.size(); ++i)
        index = i;

    if (isUsableFactoryIr (index))
    {
        choice.fallback.data = factoryIrs[(size_t) index]->data;
        choice.fallback.size = factoryIrs[(size_t) index]->size;
    }
    else if (settings != nullptr)
    {
        // With no usable factory cabinet, the fallback is the model's own file name. With no model
        // either, it stays empty.
        choice.fallback.name = settings->cabIr.irFileName;
    }

    return choice;
}

CabinetFile::Status AmpCollection::settleCabinetChoice()
{
    auto status = CabinetFile::Status::usable;

    if (customIrInUse.load())
    {
        status = CabinetFile::check (customIrFilename.get());

        if (status != CabinetFile::Status::usable)
            customIrInUse = false;
    }

    // Resets to 0 even when entry 0 has no data; chooseCabinet then searches further.
    if (! isUsableFactoryIr (selectedFactoryIr.load()))
        selectedFactoryIr = 0;

    return status;
}
