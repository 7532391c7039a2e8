// Renders parts of the plug-in's interface into PNG files, without a host or a display.
//
//   zenvar-snapshot --controls out.png [--zoom 1.5] [--density 2] [--bands 1011]
//                   [--crossovers 160,1000,5000] [--seed 7]
//   zenvar-snapshot --editor out.png [the same options] [--group 3]

#include "engine/parameters/CrossoverParameters.h"
#include "engine/parameters/LinkGroups.h"
#include "tools/shared/ArgumentCursor.h"
#include "tools/shared/OptionValues.h"
#include "programs/snapshot/ControlsSnapshot.h"
#include "programs/snapshot/EditorSnapshot.h"

#include <iostream>
#include <optional>

using namespace zenvar;
using namespace zenvar::snapshot;

namespace
{
void printUsage (std::ostream& stream)
{
    stream << "usage: zenvar-snapshot --controls OUT.png [options]\n"
              "       zenvar-snapshot --editor OUT.png [options]\n"
              "  --controls OUT.png      the read-out and band strip over a made-up spectrum\n"
              "  --editor OUT.png        the whole window of a processor playing generated music\n"
              "options:\n"
              "  --zoom Z                the editor's zoom factor (default 1)\n"
              "  --density D             pixels per logical pixel (default 1)\n"
              "  --bands MASK            four 0/1 digits for bands A to D (default 1111)\n"
              "  --crossovers A,B,C      crossover frequencies in Hz (default 160,1000,5000)\n"
              "  --seed N                seed of the made-up spectrum or music (default 7)\n"
              "  --group G               lit link-group selector 1 to 8, editor only (default 1)\n"
              "  -h, --help              show this text\n";
}

// Takes exactly numBands characters, each 0 or 1; digit k switches band k, so "1011" turns on A, C
// and D. A bad mask returns false before bandsOn is touched.
bool parseBands (const juce::String& mask, std::array<bool, numBands>& bandsOn)
{
    if (mask.length() != numBands || ! mask.containsOnly ("01"))
        return false;

    for (int band = 0; band < numBands; ++band)
        bandsOn[static_cast<size_t> (band)] = mask[band] == '1';

    return true;
}

/** Reads --crossovers as zenvar-split does; returns what is wrong with the list, if anything. */
juce::String parseCrossovers (const juce::String& list, std::array<float, numCrossovers>& crossoversHz)
{
    // Parses into doubles, then narrows to float only when the whole list was accepted, so a
    // rejected list leaves the earlier crossovers in place.
    std::array<double, numCrossovers> parsedHz {};
    const auto problem = tools::parseCrossoverList (list, parsedHz);

    if (problem.isEmpty())
        for (size_t k = 0; k < crossoversHz.size(); ++k)
            crossoversHz[k] = static_cast<float> (parsedHz[k]);

    return problem;
}

// The value is stored even when the text is rejected. Only digits and dots are allowed, which
// rules out signs and exponents, and the number must lie in (0, 8]: "1.5" passes, "0" and "9"
// fail.
bool parsePositive (const juce::String& text, float& value)
{
    value = text.getFloatValue();
    return text.containsOnly ("0123456789.") && value > 0.0f && value <= 8.0f;
}

bool parseGroup (const juce::String& text, int& linkGroup)
{
    // The command line counts selectors from 1 and the state counts groups from 0, so "3" gives
    // group 2 and "0" gives -1, which fails.
    linkGroup = text.getIntValue() - 1;
    return text.containsOnly ("0123456789") && juce::isPositiveAndBelow (linkGroup, numLinkGroups);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because a juce::FileOutputStream on an existing file writes at its end rather
    // than replacing it.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream) && stream.getStatus().wasOk();
}

/** What the command line asks for: one picture, of the controls or of the editor. */
struct Request
{
    // Exactly one of the two may be set; readCommandLine rejects a command line with both or
    // neither.
    juce::String controlsPath, editorPath;
    SnapshotOptions options;
};

/** Reads the command line into `request`; returns the exit status to end with (0 after --help,
    2 for a bad command line, with the usage on the error stream), or nothing to go on. */
std::optional<int> readCommandLine (const juce::StringArray& args, Request& request)
{
    tools::ArgumentCursor cursor (args);
    auto& options = request.options;

    // Options take effect in order, so a repeated option's last value wins. The first bad option
    // stops parsing with status 2.
    while (cursor.next())
    {
        if (cursor.isHelp())
        {
            printUsage (std::cout);
            return 0;
        }

        const auto& option = cursor.getName();
        juce::String value, problem;
        // valid is false when the option has no value; each branch below adds its own check.
        // --controls, --editor and --seed store the value without a further check.
        auto valid = cursor.takeValue (value);

        if (option == "--controls")
            request.controlsPath = value;
        else if (option == "--editor")
            request.editorPath = value;
        else if (option == "--group")
            valid = valid && parseGroup (value, options.linkGroup);
        else if (option == "--zoom")
            valid = valid && parsePositive (value, options.zoomFactor);
        else if (option == "--density")
            valid = valid && parsePositive (value, options.pixelDensity);
        else if (option == "--bands")
            valid = valid && parseBands (value, options.bandsOn);
        else if (option == "--crossovers")
            problem = valid ? parseCrossovers (value, options.crossoversHz) : juce::String();
        else if (option == "--seed")
            options.seed = value.getIntValue();
        else
            valid = false;

        if (! valid || problem.isNotEmpty())
        {
            std::cerr << "zenvar-snapshot: " << (problem.isNotEmpty() ? problem : "bad or incomplete option '" + option + "'") << "\n";
            printUsage (std::cerr);
            return 2;
        }
    }

    // Both empty or both set: reject with the usage text and no message.
    if (request.controlsPath.isEmpty() == request.editorPath.isEmpty())
    {
        printUsage (std::cerr);
        return 2;
    }

    return std::nullopt;
}

int run (const Request& request)
{
    const auto& path = request.controlsPath.isNotEmpty() ? request.controlsPath : request.editorPath;
    // A relative path resolves against the working directory; an absolute one is used as given.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto image = request.controlsPath.isNotEmpty() ? renderControlsSnapshot (request.options)
                                                         : renderEditorSnapshot (request.options);

    if (! writePng (image, file))
    {
        std::cerr << "zenvar-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Request request;

    // The command line is read before JUCE's GUI is initialised, so --help and errors exit without
    // starting it.
    if (const auto status = readCommandLine (args, request))
        return *status;

    // Held until main returns, so JUCE's GUI stays initialised while run renders the picture and
    // writes the PNG.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (request);
}
