// Renders parts of the plug-in's interface into PNG files, without a host or a display.
//
//   zenvar-snapshot --controls out.png [--zoom 1.5] [--density 2] [--bands 1011]
//                   [--crossovers 160,1000,5000] [--seed 7]
//   zenvar-snapshot --editor out.png [the same options] [--group 3]

#include "tools/snapshot/ControlsSnapshot.h"
#include "tools/snapshot/EditorSnapshot.h"

#include <iostream>

using namespace zenvar::snapshot;

namespace
{
void printUsage()
{
    std::cerr << "usage: zenvar-snapshot --controls OUT.png [options]\n"
                 "       zenvar-snapshot --editor OUT.png [options]\n"
                 "  --controls OUT.png      the read-out and band strip over a made-up spectrum\n"
                 "  --editor OUT.png        the whole window of a processor playing generated music\n"
                 "options:\n"
                 "  --zoom Z                the editor's zoom factor (default 1)\n"
                 "  --density D             pixels per logical pixel (default 1)\n"
                 "  --bands MASK            four 0/1 digits for bands A to D (default 1111)\n"
                 "  --crossovers A,B,C      crossover frequencies in Hz (default 160,1000,5000)\n"
                 "  --seed N                seed of the made-up spectrum or music (default 7)\n"
                 "  --group G               lit link-group selector 1 to 8, editor only (default 1)\n";
}

bool parseBands (const juce::String& mask, std::array<bool, 4>& bandsOn)
{
    // Exactly four digits, each 0 or 1, e.g. "1011" switches band B off and leaves A, C and D on.
    if (mask.length() != 4 || !mask.containsOnly ("01"))
        return false;

    for (int band = 0; band < 4; ++band)
        bandsOn[static_cast<size_t> (band)] = mask[band] == '1';

    return true;
}

bool parseCrossovers (const juce::String& list, std::array<float, 3>& crossoversHz)
{
    const auto parts = juce::StringArray::fromTokens (list, ",", "");

    if (parts.size() != 3)
        return false;

    for (int k = 0; k < 3; ++k)
    {
        // Only digits and dots pass, so signs and exponents are refused before getFloatValue reads
        // the field.
        if (!parts[k].trim().containsOnly ("0123456789.") || parts[k].trim().isEmpty())
            return false;

        crossoversHz[static_cast<size_t> (k)] = parts[k].getFloatValue();
    }

    return true;
}

// The value is read before the text is checked, so on failure `value` may already hold whatever
// getFloatValue made of the text.
bool parsePositive (const juce::String& text, float& value)
{
    value = text.getFloatValue();
    // Accepts (0, 8]: "0" fails the range, "-1" fails the character check.
    return text.containsOnly ("0123456789.") && value > 0.0f && value <= 8.0f;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Removed first because a juce::FileOutputStream on an existing file writes at its end, which
    // would leave old bytes in front of the new PNG.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (!stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    // Success needs both the encoder and the stream to report no error.
    return png.writeImageToStream (image, stream) && stream.getStatus().wasOk();
}

// The user counts groups from 1 and the options from 0, so "3" stores 2 and "0" becomes -1, which
// the range check refuses.
bool parseGroup (const juce::String& text, int& linkGroup)
{
    linkGroup = text.getIntValue() - 1;
    return text.containsOnly ("0123456789") && juce::isPositiveAndBelow (linkGroup, 8);
}

EditorSnapshotOptions makeEditorOptions (const ControlsSnapshotOptions& options, int linkGroup)
{
    EditorSnapshotOptions editorOptions;
    editorOptions.zoomFactor = options.zoomFactor;
    editorOptions.pixelDensity = options.pixelDensity;
    editorOptions.crossoversHz = options.crossoversHz;
    editorOptions.bandsOn = options.bandsOn;
    editorOptions.linkGroup = linkGroup;
    // One seed serves both pictures: the made-up spectrum of the controls and the noise of the
    // editor's music.
    editorOptions.seed = options.spectrumSeed;
    return editorOptions;
}

int run (const juce::StringArray& args)
{
    juce::String controlsPath, editorPath;
    ControlsSnapshotOptions options;
    int linkGroup = 0;

    // Every recognised option takes exactly one value, the next argument; there is no
    // "--name=value" form here.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto hasValue = i + 1 < args.size();
        const auto value = hasValue ? args[i + 1] : juce::String();
        // Starting from hasValue makes an option with no argument after it fail, even one such as
        // --seed whose branch does not check its value.
        auto valid = hasValue;

        if (option == "--controls")
            controlsPath = value;
        else if (option == "--editor")
            editorPath = value;
        else if (option == "--group")
            valid = valid && parseGroup (value, linkGroup);
        else if (option == "--zoom")
            valid = valid && parsePositive (value, options.zoomFactor);
        else if (option == "--density")
            valid = valid && parsePositive (value, options.pixelDensity);
        else if (option == "--bands")
            valid = valid && parseBands (value, options.bandsOn);
        else if (option == "--crossovers")
            valid = valid && parseCrossovers (value, options.crossoversHz);
        else if (option == "--seed")
            options.spectrumSeed = value.getIntValue();
        else
            valid = false;

        if (!valid)
        {
            // Usage errors exit with 2, a failed write with 1, success with 0.
            std::cerr << "zenvar-snapshot: bad or incomplete option '" << option << "'\n";
            printUsage();
            return 2;
        }

        // Skips the value just consumed so the loop lands on the next option.
        ++i;
    }

    // Exactly one of --controls and --editor must be given; both or neither only prints the usage.
    if (controlsPath.isEmpty() == editorPath.isEmpty())
    {
        printUsage();
        return 2;
    }

    // The path given is resolved against the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (controlsPath.isNotEmpty() ? controlsPath : editorPath);
    const auto image = controlsPath.isNotEmpty() ? renderControlsSnapshot (options)
                                                 : renderEditorSnapshot (makeEditorOptions (options, linkGroup));

    if (!writePng (image, file))
    {
        std::cerr << "zenvar-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up the message manager and GUI subsystems that the components, fonts and snapshots
    // need; it lives until run() returns.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    // Starts at 1 to skip the program's name; each argument is decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return run (args);
}
