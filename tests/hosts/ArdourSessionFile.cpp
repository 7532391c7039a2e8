/*
 * Edits a saved Ardour session as a parsed XML tree, and for LV2 the state.ttl files beside it.
 * The file is parsed once at construction. addRegionToEveryTrack and setSavedLinkGroup change the
 * tree, and nothing reaches the session file until save. setSavedLinkGroup writes an LV2 state
 * file straight away, though. New elements take their IDs from the session's id-counter attribute,
 * which each allocation advances. setSavedLinkGroup finds Zenvar's processor on a named track,
 * decodes its saved state and checks for a plausible processor state at the expected offset. It
 * then overwrites the link-group field and re-encodes the state.
 */
#include "hosts/ArdourSessionFile.h"

#include <cstring>

namespace zenvar::test
{
namespace
{
// Ardour 7 writes session times as "a" followed by superclock ticks, 282 240 000 per second.
constexpr juce::int64 superclockTicksPerSecond = 282240000;
// 282 240 000 / 48 000 = 5 880 ticks per sample exactly, so the integer division in toSessionTime
// loses nothing.
constexpr int sessionSampleRate = 48000;

juce::String toSessionTime (juce::int64 samples)
{
    // Dividing first keeps the product small; 48 000 samples give "a282240000".
    return "a" + juce::String (samples * (superclockTicksPerSecond / sessionSampleRate));
}

// Where the processor's saved state sits: in front of it, the VST3 component writes a
// VST2-compatible header and a 160-byte bank header that starts with "CcnK"; the LV2 state is the
// processor's state alone. Its first field is the link group, a little-endian 32-bit integer,
// followed by the three crossovers in Hz as floats.
constexpr size_t bankHeaderSize = 160;
// Covers the link group and three crossovers (16 bytes) and the rest of the state; only the first
// 16 bytes are inspected.
constexpr size_t processorStateSize = 36;

float readLittleEndianFloat (const juce::uint8* bytes)
{
    // Reads the four bytes as little-endian whatever the host order, then copies the bits into a
    // float without aliasing.
    const auto bits = juce::ByteOrder::littleEndianInt (bytes);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool looksLikeProcessorState (const juce::uint8* state)
{
    const float crossovers[] { readLittleEndianFloat (state + 4), readLittleEndianFloat (state + 8), readLittleEndianFloat (state + 12) };
    // Crossovers must rise strictly within 20 to 20 000 Hz: 200, 2 000, 8 000 passes, while 100, 1
    // 000, 1 000 fails. This rejects bytes read from the wrong offset.
    return 20.0f <= crossovers[0] && crossovers[0] < crossovers[1] && crossovers[1] < crossovers[2] && crossovers[2] <= 20000.0f;
}
} // namespace

// parse yields null for an unreadable file; every method checks session and fails instead of
// touching it.
ArdourSessionFile::ArdourSessionFile (const juce::File& file, PluginFormat formatToUse)
    : sessionFile (file)
    , format (formatToUse)
    , session (juce::XmlDocument::parse (file))
{
}

juce::String ArdourSessionFile::allocateId()
{
    // A missing counter reads as 0. With id-counter 500 this returns "500" and leaves 501.
    const auto id = session->getIntAttribute ("id-counter");
    session->setAttribute ("id-counter", id + 1);
    return juce::String (id);
}

juce::Result ArdourSessionFile::addRegionToEveryTrack (const juce::File& audioFile, juce::int64 numSamples)
{
    if (session == nullptr)
        return juce::Result::fail ("cannot read " + sessionFile.getFullPathName());

    auto* sources = session->getChildByName ("Sources");
    auto* regions = session->getChildByName ("Regions");
    auto* locations = session->getChildByName ("Locations");
    auto* playlists = session->getChildByName ("Playlists");

    if (sources == nullptr || regions == nullptr || locations == nullptr || playlists == nullptr)
        return juce::Result::fail ("the session file lacks sources, regions, locations or playlists");

    // One source per channel of the file, as Ardour keeps a multichannel file it did not copy.
    juce::StringArray sourceIds;

    // Always two sources, channels 0 and 1; the region length comes from the caller, not from the
    // file.
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* source = sources->createNewChildElement ("Source");
        sourceIds.add (allocateId());
        source->setAttribute ("name", audioFile.getFileName());
        source->setAttribute ("type", "audio");
        source->setAttribute ("flags", "");
        source->setAttribute ("id", sourceIds[channel]);
        source->setAttribute ("channel", channel);
        source->setAttribute ("origin", "");
        source->setAttribute ("gain", 1);
    }

    const auto addRegion = [&] (juce::XmlElement& parent, const juce::String& name, bool wholeFile)
    {
        auto* region = parent.createNewChildElement ("Region");
        region->setAttribute ("name", name);
        region->setAttribute ("id", allocateId());
        region->setAttribute ("type", "audio");
        region->setAttribute ("whole-file", wholeFile ? 1 : 0);
        region->setAttribute ("start", toSessionTime (0));
        // Length is written as ticks at position zero: 96 000 samples give "a564480000@a0".
        region->setAttribute ("length", toSessionTime (numSamples) + "@" + toSessionTime (0));
        // No fades: the region plays the file exactly, first sample to last.
        region->setAttribute ("fade-in-active", 0);
        region->setAttribute ("fade-out-active", 0);
        region->setAttribute ("channels", 2);

        for (int channel = 0; channel < 2; ++channel)
        {
            region->setAttribute ("source-" + juce::String (channel), sourceIds[channel]);
            region->setAttribute ("master-source-" + juce::String (channel), sourceIds[channel]);
        }
    };

    const auto name = audioFile.getFileNameWithoutExtension();
    // One whole-file region goes into the region list; each playlist then gets its own region,
    // named after the file with .1, .2 and so on in file order.
    addRegion (*regions, name, true);
    int tracks = 0;

    // Every Playlist element is counted, whichever track owns it.
    for (auto* playlist : playlists->getChildWithTagNameIterator ("Playlist"))
    {
        addRegion (*playlist, name + "." + juce::String (++tracks), false);
    }

    // The session range spans exactly the file, from 0 to numSamples.
    auto* range = locations->createNewChildElement ("Location");
    range->setAttribute ("id", allocateId());
    range->setAttribute ("name", "session");
    range->setAttribute ("start", toSessionTime (0));
    range->setAttribute ("end", toSessionTime (numSamples));
    range->setAttribute ("flags", "IsSessionRange");
    range->setAttribute ("locked", 0);
    range->setAttribute ("timestamp", 0);
    range->setAttribute ("cue", 0);

    // With no playlists the sources, region and range are still added to the tree; only the result
    // reports failure.
    return tracks > 0 ? juce::Result::ok() : juce::Result::fail ("the session has no playlists");
}

juce::XmlElement* ArdourSessionFile::findZenvarOn (const juce::String& trackName)
{
    if (session == nullptr)
        return nullptr;

    // Matches the track name exactly and returns the first processor whose type is "vst3" or "lv2"
    // as the format requires; later matches are ignored.
    if (auto* routes = session->getChildByName ("Routes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
            if (route->getStringAttribute ("name") == trackName)
                for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
                    if (processor->getStringAttribute ("type") == getFormatName (format).toLowerCase())
                        return processor;

    return nullptr;
}

juce::Result ArdourSessionFile::setLinkGroupInStateText (juce::String& stateText, bool juceBase64, int linkGroup) const
{
    juce::MemoryBlock state;

    // The LV2 state string is in JUCE's own Base64 flavour, while the VST3 chunk uses standard
    // Base64; the state is re-encoded in the flavour it came in.
    if (juceBase64)
    {
        if (! state.fromBase64Encoding (stateText.trim()))
            return juce::Result::fail ("the saved state is not in JUCE's Base64");
    }
    else
    {
        juce::MemoryOutputStream decoded;

        if (! juce::Base64::convertFromBase64 (decoded, stateText.trim()))
            return juce::Result::fail ("the saved state is not Base64");

        state = decoded.getMemoryBlock();
    }

    size_t offset = 0;

    if (format == PluginFormat::vst3)
    {
        // The processor state starts 160 bytes after the first "CcnK". Without one, search returns
        // the end, so the offset passes the size and the check below fails.
        const auto* bank = std::search (state.begin(), state.end(), "CcnK", "CcnK" + 4);
        offset = (size_t) (bank - state.begin()) + bankHeaderSize;
    }

    // Bounds are checked before reading; an LV2 state at offset 0 needs at least 36 bytes.
    if (offset + processorStateSize > state.getSize() || ! looksLikeProcessorState (static_cast<const juce::uint8*> (state.getData()) + offset))
        return juce::Result::fail ("no processor state where it belongs in the saved state");

    // The link group is stored little-endian: group 3 becomes bytes 03 00 00 00 on any host.
    const auto group = juce::ByteOrder::swapIfBigEndian ((juce::int32) linkGroup);
    state.copyFrom (&group, (int) offset, sizeof (group));
    stateText = juceBase64 ? state.toBase64Encoding() : juce::Base64::toBase64 (state.getData(), state.getSize());
    return juce::Result::ok();
}

juce::Result ArdourSessionFile::setSavedLinkGroup (const juce::String& trackName, int linkGroup)
{
    auto* processor = findZenvarOn (trackName);

    if (processor == nullptr)
        return juce::Result::fail ("no Zenvar on " + trackName);

    if (format == PluginFormat::vst3)
    {
        // The VST3 state is inline, Base64 in the <chunk> of the processor's <vst3> element.
        auto* chunk = processor->getChildByName ("vst3") != nullptr ? processor->getChildByName ("vst3")->getChildByName ("chunk") : nullptr;

        if (chunk == nullptr)
            return juce::Result::fail ("no saved VST3 state on " + trackName);

        // The chunk's text is replaced only when the edit succeeded; otherwise the tree is left as
        // it was.
        auto text = chunk->getAllSubText();
        const auto result = setLinkGroupInStateText (text, false, linkGroup);

        if (result.wasOk())
        {
            chunk->deleteAllTextElements();
            chunk->addTextElement (text);
        }

        return result;
    }

    // The LV2 state is a file of its own: plugins/<processor id>/<state dir>/state.ttl, holding the
    // plug-in's state string (JUCE's Base64) as one Turtle literal.
    auto* lv2 = processor->getChildByName ("lv2");

    if (lv2 == nullptr || ! lv2->hasAttribute ("state-dir"))
        return juce::Result::fail ("no saved LV2 state on " + trackName);

    // The path is relative to the folder holding the session file.
    const auto stateFile = sessionFile.getSiblingFile ("plugins")
                               .getChildFile (processor->getStringAttribute ("id"))
                               .getChildFile (lv2->getStringAttribute ("state-dir"))
                               .getChildFile ("state.ttl");
    const auto turtle = stateFile.loadFileAsString();
    const auto key = juce::String (ZENVAR_LV2_URI) + ":StateString> \"";
    // The state string runs from just after the key to the next quote.
    auto text = turtle.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\"", false, false);

    if (text.isEmpty())
        return juce::Result::fail ("no state string in " + stateFile.getFullPathName());

    const auto original = text;
    const auto result = setLinkGroupInStateText (text, true, linkGroup);

    // The key is kept in the replaced text so only this literal changes. Unlike VST3, this file is
    // rewritten at once rather than at save.
    if (result.wasOk() && ! stateFile.replaceWithText (turtle.replace (key + original, key + text)))
        return juce::Result::fail ("cannot write " + stateFile.getFullPathName());

    return result;
}

juce::Result ArdourSessionFile::save()
{
    // Also fails when the session was never parsed, so a null tree is never written.
    if (session == nullptr || ! session->writeTo (sessionFile))
        return juce::Result::fail ("cannot write " + sessionFile.getFullPathName());

    return juce::Result::ok();
}

} // namespace zenvar::test
