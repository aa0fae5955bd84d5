/*
 * Builds a SoundSettings record from an amp definition document. readDefinition starts from a
 * default-constructed record and hands each top-level section it finds to a reader that overwrites
 * only the fields present, so absent sections and attributes keep their defaults. Positional lists
 * (max/min pairs, preamp tubes, EQ bands) fill array slots in document order through
 * childElements, which caps them at the array size. decipherDefinition produces the document from
 * an enciphered resource, and readUserPresets appends the user's presets later, behind those
 * already held.
 */
#include "DefinitionReader.h"

#include "EditionSettings.h"
#include "StoredXml.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
    // The child elements of an element in document order, text between them left out.
    std::vector<const juce::XmlElement*> childElements (const juce::XmlElement& parent, size_t maximum)
    {
        // Collection stops once `maximum` element children are held, and text nodes are neither
        // counted nor kept: with a maximum of 3 and children text, A, text, B, C, D the result is
        // A, B, C.
        std::vector<const juce::XmlElement*> children;

        for (auto* child : parent.getChildIterator())
        {
            if (children.size() >= maximum)
                break;

            if (! child->isTextElement())
                children.push_back (child);
        }

        return children;
    }

    float floatAttribute (const juce::XmlElement& element, const char* name, double defaultValue)
    {
        return (float) element.getDoubleAttribute (name, defaultValue);
    }

    void readMaxMinSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        // The i-th element child fills slot i whatever its tag; extra children are ignored and
        // slots without a child keep their earlier values, while a child lacking min or max gets
        // -10 or 10.
        const auto children = childElements (element, settings.maxMin.size());

        for (size_t i = 0; i < children.size(); ++i)
        {
            settings.maxMin[i].min = floatAttribute (*children[i], "min", -10.0);
            settings.maxMin[i].max = floatAttribute (*children[i], "max", 10.0);
        }
    }

    void readUiSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        settings.selectedKnob = element.getIntAttribute ("selectedKnob", 0);
        // Only the last backslash-separated part of the background image path is kept, with no
        // prefix.
        settings.mainBackgroundImageFileName = prefixedFileName (element.getStringAttribute ("mainBackgroundImageFileName"), {});
    }

    void readFactoryPresets (SoundSettings& settings, const juce::XmlElement& element)
    {
        // Every element child counts as a preset whatever its tag, and each is appended after the
        // presets already held.
        for (auto* child : childElements (element, std::numeric_limits<size_t>::max()))
        {
            auto preset = std::make_shared<PresetSetting>();
            preset->readFromXml (*child);
            preset->isUserPreset = false;
            settings.presets.push_back (std::move (preset));
        }

        const auto defaultIndex = element.getIntAttribute ("defaultPresetIndex", 0);

        // The index must name a preset now held; a negative or too large value leaves
        // currentPreset as it was, and the sign is tested first so -1 never becomes a huge size_t.
        if (defaultIndex >= 0 && (size_t) defaultIndex < settings.presets.size())
            settings.currentPreset = defaultIndex;
    }

    void readTubeSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        settings.amountOfPreampTubes = element.getIntAttribute ("amountOfPreampTubes", 1);

        if (auto* preAmpTubes = element.getChildByName ("PreAmpTubes"))
        {
            // Positional like the max/min pairs: the i-th element child inside PreAmpTubes fills
            // tube slot i.
            const auto children = childElements (*preAmpTubes, settings.preAmpTubes.size());

            for (size_t i = 0; i < children.size(); ++i)
                readTubeSetting (settings.preAmpTubes[i], *children[i]);
        }

        if (auto* powerAmpTube = element.getChildByName ("PowerAmpTube"))
            if (auto* tube = powerAmpTube->getChildByName ("TubeSetting"))
                readTubeSetting (settings.powerAmpTube, *tube);
    }

    void readIrSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        // Each response is searched from the first element child of its section, so a section
        // without element children leaves that response unchanged.
        if (auto* cab = element.getChildByName ("CabIr"))
            readIrSetting (settings.cabIr, cab->getFirstChildElement(), {});

        if (auto* amp = element.getChildByName ("AmpIr"))
            readIrSetting (settings.ampIr, amp->getFirstChildElement(), {});
    }

    void readEqSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        settings.brightFileName = element.getStringAttribute ("brightFileName");
        settings.brightEQGain = floatAttribute (element, "brightEQGain", 0.0);
        settings.eqSampleLimit = element.getIntAttribute ("eqSampleLimit", 0);

        // The i-th element child fills band i up to the number of bands; both response file names
        // keep only their last backslash-separated part.
        const auto children = childElements (element, settings.eqBands.size());

        for (size_t i = 0; i < children.size(); ++i)
        {
            auto& band = settings.eqBands[i];
            band.lowIrFileName = prefixedFileName (children[i]->getStringAttribute ("lowIrFileName"), {});
            band.highIrFileName = prefixedFileName (children[i]->getStringAttribute ("highIrFileName"), {});
            band.gain = floatAttribute (*children[i], "gain", 0.0);
            band.realisticGain = floatAttribute (*children[i], "realisticGain", 0.0);
        }
    }

    void readInternalAmpSettings (SoundSettings& settings, const juce::XmlElement& element)
    {
        settings.inputType = element.getIntAttribute ("inputType", 0);
        // Absent attributes get 0.5 for both hornet values, 0 for the master multiplier at off and
        // 1 for each other master position.
        settings.hornetDrive = floatAttribute (element, "hornetDrive", 0.5);
        settings.hornetPresence = floatAttribute (element, "hornetPresence", 0.5);
        settings.masterMultiplierOff = floatAttribute (element, "masterMultiplierOff", 0.0);
        settings.masterMultiplier025 = floatAttribute (element, "masterMultiplier025", 1.0);
        settings.masterMultiplier050 = floatAttribute (element, "masterMultiplier050", 1.0);
        settings.masterMultiplier075 = floatAttribute (element, "masterMultiplier075", 1.0);
        settings.masterMultiplier100 = floatAttribute (element, "masterMultiplier100", 1.0);

        if (auto* tubes = element.getChildByName ("TubeSettings"))
            readTubeSettings (settings, *tubes);

        if (auto* irs = element.getChildByName ("IRSettings"))
            readIrSettings (settings, *irs);

        if (auto* eq = element.getChildByName ("EQSettings"))
            readEqSettings (settings, *eq);
    }
}

juce::String prefixedFileName (const juce::String& name, const juce::String& prefix)
{
    // fromLastOccurrenceOf returns the whole string when no backslash occurs, so C:\irs\cab.wav
    // becomes cab.wav while irs/cab.wav stays whole.
    auto fileName = name.fromLastOccurrenceOf ("\\", false, false);

    // Empty only for an empty name or one ending in a backslash; then the forward-slash rule is
    // tried on the whole name.
    if (fileName.isEmpty())
        fileName = name.fromLastOccurrenceOf ("/", false, false);

    return prefix + fileName;
}

void readTubeSetting (TubeSetting& tube, const juce::XmlElement& element)
{
    const TubeSetting defaults;
    tube.vPlus = element.getDoubleAttribute ("vPlus", defaults.vPlus);
    tube.rk = element.getDoubleAttribute ("rk", defaults.rk);
    tube.vk0 = element.getDoubleAttribute ("vk0", defaults.vk0);
    tube.rp = element.getDoubleAttribute ("rp", defaults.rp);
    tube.lowPassFbk = element.getDoubleAttribute ("lowPassFbk", defaults.lowPassFbk);
    tube.tubeType = element.getIntAttribute ("tubeType", defaults.tubeType);
}

void readIrSetting (IRSetting& setting, const juce::XmlElement* first, const juce::String& prefix)
{
    // A null `first` or no IRSetting among the siblings leaves the setting untouched; IRSetting
    // elements after the first are ignored.
    for (auto* element = first; element != nullptr; element = element->getNextElement())
    {
        if (element->hasTagName ("IRSetting"))
        {
            // The prefix goes only on irFileName; overridingIrFileName is stored exactly as
            // written, and gain is 6 when absent.
            setting.irFileName = prefixedFileName (element->getStringAttribute ("irFileName"), prefix);
            setting.overridingIrFileName = element->getStringAttribute ("overridingIrFileName");
            setting.gain = (float) element->getDoubleAttribute ("gain", 6.0);
            return;
        }
    }
}

std::unique_ptr<juce::XmlElement> decipherDefinition (const juce::String& text, const juce::String& key)
{
    // The text must open with a decimal byte count and a point, the layout
    // MemoryBlock::fromBase64Encoding reads; no point, a point first or a non-digit before it
    // rejects the text.
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return {};

    // The byte count must fit what the text after the point can carry (6 bits a character).
    const auto byteCount = text.substring (0, dot).getLargeIntValue();
    const auto capacity = ((juce::int64) (text.length() - dot - 1) * 6) / 8;

    // Example: 16 characters after the point carry 16 * 6 / 8 = 12 bytes, so a count of 8 passes
    // while 16 is refused; the count must also fill whole 8-byte Blowfish blocks.
    if (byteCount <= 0 || byteCount > capacity || byteCount % 8 != 0)
        return {};

    juce::MemoryBlock data;
    data.fromBase64Encoding (text);

    // The key's UTF-8 bytes are the Blowfish key; decrypt works in place on the decoded block and
    // its result bounds what is parsed.
    const juce::BlowFish cipher (key.toRawUTF8(), (int) key.getNumBytesAsUTF8());
    const auto plainSize = cipher.decrypt (data.getData(), data.getSize());

    if (plainSize <= 0)
        return {};

    return parseStoredXml (data.getData(), (size_t) plainSize);
}

juce::PropertiesFile::Options makeUserPresetOptions (const juce::String& modelName)
{
    juce::PropertiesFile::Options options;
    // The product name and the model name together place the file: a model named Lead gets the
    // suffix .LeadPresetSettings, stored as XML.
    options.applicationName = getEditionSettings().productName;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.filenameSuffix = "." + modelName + "PresetSettings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = {};
    return options;
}

std::shared_ptr<SoundSettings> readDefinition (const juce::XmlElement& root)
{
    auto settings = std::make_shared<SoundSettings>();

    const auto name = root.getStringAttribute ("name");

    // An empty or absent name attribute keeps the default name, which then also names the
    // user-preset file.
    if (name.isNotEmpty())
        settings->name = name;

    if (auto* maxMin = root.getChildByName ("MaxMinSettings"))
        readMaxMinSettings (*settings, *maxMin);

    if (auto* ui = root.getChildByName ("UISettings"))
        readUiSettings (*settings, *ui);

    if (auto* presets = root.getChildByName ("Presets"))
        readFactoryPresets (*settings, *presets);

    if (auto* internal = root.getChildByName ("InternalAmpSettings"))
        readInternalAmpSettings (*settings, *internal);

    // Built last because the file suffix depends on the name, which may have just been read.
    settings->options = makeUserPresetOptions (settings->name);
    return settings;
}

void readUserPresets (SoundSettings& settings)
{
    // From a damaged file, the presets in front of the damage.
    const auto presets = UserPresetFile (settings.options).read().presets;

    // Without a readable preset section no user presets are added and the list stays as it was.
    if (presets == nullptr)
        return;

    for (auto* child : presets->getChildIterator())
    {
        if (! child->hasTagName ("Preset"))
            continue;

        auto preset = std::make_shared<PresetSetting>();
        preset->readFromXml (*child);
        preset->isUserPreset = true;
        settings.presets.push_back (std::move (preset));
    }
}
