/*
 * Turns the INPUT paths of a run into the ordered list of entries to split. A path naming a folder
 * is expanded into the qualifying files directly inside it, and any other path is taken as it is.
 * Each entry carries its size, so the run's progress can weigh it.
 */
#include "tools/split/InputList.h"

namespace zenvar::split
{

namespace
{
bool hasAudioFileExtension (const juce::File& file)
{
    for (const auto* extension : { ".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc", ".flac" })
        if (file.hasFileExtension (extension))
            return true;

    return false;
}
} // namespace

InputList InputList::collect (const juce::StringArray& paths, const juce::File& workingDirectory)
{
    InputList list;
    // A run is a batch with several paths, or, below, as soon as one path is a folder, even a
    // folder holding a single file.
    list.batch = paths.size() > 1;

    for (const auto& path : paths)
    {
        const auto file = workingDirectory.getChildFile (path);

        if (file.isDirectory())
        {
            list.batch = true;
            list.addFolder (file);
        }
        else
        {
            list.entries.push_back ({ file, {}, file.getSize() });
        }
    }

    return list;
}

void InputList::addFolder (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.sort();
    auto found = false;

    for (const auto& file : files)
    {
        if (file.isHidden() || file.getFileName().startsWithChar ('.') || ! hasAudioFileExtension (file) || isBandFileName (file.getFileName()))
            continue;

        entries.push_back ({ file, {}, file.getSize() });
        found = true;
    }

    // An empty folder still yields one entry, with size 0 and a refusal, so the run reports it
    // instead of passing over it.
    if (! found)
        entries.push_back ({ folder, "the folder " + folder.getFullPathName() + " holds no WAV, AIFF or FLAC file to split", 0 });
}

juce::int64 InputList::getTotalBytes() const noexcept
{
    juce::int64 total = 0;

    for (const auto& entry : entries)
        total += entry.sizeInBytes;

    return total;
}

bool InputList::isBandFileName (const juce::String& fileName)
{
    const auto withoutExtension = fileName.upToLastOccurrenceOf (".", false, false);

    // Example: "song.band2.wav" leaves "song.band2", whose last six characters ".band2" match. A
    // name without a dot, or ".band2.wav" with nothing before the suffix, is no band file.
    if (withoutExtension == fileName || withoutExtension.length() < 7)
        return false;

    const auto suffix = withoutExtension.getLastCharacters (6);
    return suffix.startsWith (".band") && suffix.getLastCharacter() >= '1' && suffix.getLastCharacter() <= '4';
}

} // namespace zenvar::split
