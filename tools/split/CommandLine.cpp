/*
 * Parses zenvar-split's arguments into Options in one pass and then checks how the tasks combine.
 * tools::ArgumentCursor walks the arguments one at a time. Each recognised option fills its field,
 * an unknown option fails, and anything that is not an option becomes an input path. The first
 * error returns at once with errorMessage set. Help returns as soon as it is seen, so the
 * combination check is skipped. getHelpText returns the fixed usage text.
 */
#include "tools/split/CommandLine.h"

#include "engine/vector/ExactlyEqual.h"
#include "tools/shared/ArgumentCursor.h"
#include "tools/shared/OptionValues.h"

#include <cmath>

namespace zenvar::split
{

namespace
{
// Returns an empty string when the combination is allowed, otherwise the first message that
// applies. The order of the checks decides which message wins: with two inputs and "--plot r.jpg",
// the PNG message comes first.
juce::String checkTaskCombination (const Options& options, bool outputOptionGiven)
{
    if (options.demoPath.isNotEmpty())
    {
        // The demonstration task allows no other work, so any input, plot, check or --out makes it
        // fail.
        if (! options.inputPaths.isEmpty() || options.plotPath.isNotEmpty() || options.check || outputOptionGiven)
            return "--make-demo only writes the demonstration signal; run zenvar-split again to split it";

        if (! options.demoPath.endsWithIgnoreCase (".wav"))
            return "--make-demo writes a WAV file; give it a name ending in .wav";

        return {};
    }

    if (options.plotPath.isNotEmpty() && ! options.plotPath.endsWithIgnoreCase (".png"))
        return "--plot draws a PNG picture; give it a name ending in .png";

    // Checked before the no-input case, so it applies only when there are several inputs.
    if (options.inputPaths.size() > 1 && options.plotPath.isNotEmpty())
        return "--plot draws the responses at one file's sample rate; give it a single input file";

    // With no input, only a plot on its own is allowed; --check or --out without an input fails.
    if (options.inputPaths.isEmpty())
    {
        if (options.plotPath.isEmpty())
            return "no input file given (zenvar-split --help shows how to use it)";

        if (options.check || outputOptionGiven)
            return "--check and --out need an input file to split";
    }

    return {};
}
} // namespace

//==============================================================================
CommandLine::Parsed CommandLine::parse (const juce::StringArray& arguments)
{
    Parsed parsed;
    auto& options = parsed.options;
    auto outputOptionGiven = false;
    tools::ArgumentCursor cursor (arguments);

    // Returns a copy of parsed with the message set, so each error path is a single return.
    auto fail = [&parsed] (const juce::String& message)
    {
        parsed.errorMessage = message;
        return parsed;
    };

    while (cursor.next())
    {
        const auto& name = cursor.getName();
        juce::String value;

        // An empty value counts as missing, so an option given an empty path or number fails just
        // as one given none.
        auto needsValue = [&]
        {
            return cursor.takeValue (value) && value.isNotEmpty();
        };

        // Help returns at once with the options read so far. Arguments after it are not looked at,
        // and the task combination is not checked.
        if (cursor.isHelp())
        {
            options.task = Options::Task::showHelp;
            return parsed;
        }

        // --report is kept only to be noted: it sets nothing, and addIfNotAlreadyThere records a
        // repeated retired option once.
        if (name == "--check" || name == "--report")
        {
            // These two are flags, so a value attached to either is an error and not a silently
            // dropped one.
            if (cursor.hasValueAttached())
                return fail (name + " takes no value");

            if (name == "--check")
                options.check = true;
            else
                options.retiredOptions.addIfNotAlreadyThere (name);
        }
        else if (name == "--crossovers")
        {
            if (! needsValue())
                return fail ("--crossovers needs three frequencies in Hz, for example --crossovers 160,1000,5000");

            // parseCrossoverList fills crossoversHz and reports a problem as a non-empty message,
            // which is passed on unchanged.
            const auto error = tools::parseCrossoverList (value, options.crossoversHz);

            if (error.isNotEmpty())
                return fail (error);
        }
        else if (name == "--out" || name == "--plugin" || name == "--plot" || name == "--make-demo")
        {
            // The four path options share this check; a later --out, --plot or --make-demo
            // overwrites an earlier value.
            if (! needsValue())
                return fail (name + " needs a path");

            // outputOptionGiven records that --out appeared, which checkTaskCombination uses to
            // refuse --out where there is nothing to split.
            if (name == "--out")
            {
                options.outputDirectory = value;
                outputOptionGiven = true;
            }
            else if (name == "--plugin")
            {
                options.retiredOptions.addIfNotAlreadyThere (name);
            }
            else
            {
                (name == "--plot" ? options.plotPath : options.demoPath) = value;
            }
        }
        else if (name == "--block-size")
        {
            double size = 0.0;

            // Each test runs only if the one before it passed. Example: "1024" passes; "1024.5"
            // differs from its floor and fails; "8" is below 16 and fails.
            if (! needsValue() || ! tools::parseNumber (value, size) || ! zenvar::exactlyEqual (size, std::floor (size)) || size < 16.0 || size > 65536.0)
                return fail ("--block-size needs a whole number of samples from 16 to 65536");

            // The value is a whole number within 16..65536 here, so the cast to int loses nothing.
            options.blockSize = (int) size;
        }
        else if (name == "--jobs")
        {
            double jobs = 0.0;

            // The same whole-number test as --block-size, with the range 1..1024.
            if (! needsValue() || ! tools::parseNumber (value, jobs) || ! zenvar::exactlyEqual (jobs, std::floor (jobs)) || jobs < 1.0 || jobs > 1024.0)
                return fail ("--jobs needs a whole number of inputs from 1 to 1024");

            options.jobs = (int) jobs;
        }
        else if (cursor.isOption())
        {
            // Checked only after every known option, so any other name the cursor treats as an
            // option fails here and is never taken as an input path.
            return fail ("unknown option " + name + " (zenvar-split --help lists the options)");
        }
        else
        {
            // Paths are kept in the order given, duplicates included, as files or folders.
            options.inputPaths.add (name);
        }
    }

    // Run only after every argument is read, so the order of the options does not change the
    // outcome.
    const auto combinationError = checkTaskCombination (options, outputOptionGiven);

    if (combinationError.isNotEmpty())
        return fail (combinationError);

    // The demonstration task wins, then splitting. plotOnly is reached only with a plot path,
    // since checkTaskCombination refuses no input and no plot. Example: "--plot r.png" alone gives
    // plotOnly.
    if (options.demoPath.isNotEmpty())
        options.task = Options::Task::makeDemo;
    else
        options.task = ! options.inputPaths.isEmpty() ? Options::Task::split : Options::Task::plotOnly;

    return parsed;
}

juce::String CommandLine::getHelpText()
{
    // The ranges stated here (block size 16..65536, jobs 1..1024) match the checks in parse().
    return R"(zenvar-split: splits audio files into their four bands with the Zenvar plug-in's own engine.

Usage:
  zenvar-split [options] INPUT          split INPUT into NAME.band1.EXT ... NAME.band4.EXT
  zenvar-split [options] INPUT...       split several files, and the audio files of a folder
  zenvar-split --plot FILE.png          draw the bands' responses (with or without an INPUT)
  zenvar-split --make-demo FILE.wav     write a few seconds of demonstration music to split

zenvar-split runs the plug-in's engine itself: one pass through its band tree gives all four
bands, each the signal a Zenvar instance with only that band on gives, sample for sample, at the
crossovers given. It needs no plug-in installed and loads none. Each band is written to its own
file, with the input's sample rate, channel count (mono or stereo), bit depth and format (WAV,
AIFF or FLAC). Outputs are written to temporary files and renamed only when everything
succeeded. The band files are written on worker threads while the input is read and split; they
are the same whatever the number of threads.

Several INPUTs are split one after another, each as above, with one progress line for them all
and a summary at the end. A folder stands for the WAV, AIFF and FLAC files directly inside it
(.wav, .wave, .bwf, .aif, .aiff, .aifc, .flac), in name order, leaving out hidden files and band
files (NAME.band1.EXT .. NAME.band4.EXT). A file that cannot be split is reported and the others
are split all the same; a file whose band files would replace those of another input of the same
run is refused.

Only the audio the input really holds is split: a file cut short, or whose header announces more
than it holds, is split as far as it goes, never padded with silence, with a warning and exit
status 4. Before writing, the program checks that the output folder's disk has room for the four
band files. SIGINT, SIGTERM and SIGHUP stop a split without leaving a file behind, and the hidden
".NAME.bandN.EXT.zenvar-split-PID.part" files a killed run leaves are removed by the next run that
writes the same band files.

Options:
  --crossovers A,B,C   crossover frequencies in Hz, ascending, each 20..20000
                       (default 160,1000,5000); all must lie below half the sample rate
  --out DIR            write the band files into DIR (created if missing), not beside INPUT
  --plot FILE.png      measure the four bands' magnitude responses (an impulse split into
                       its bands) and draw them with their sum
  --check              report how far the sum of the four bands is from the all-pass
                       response of the input (see below)
  --block-size N       samples per processing block, 16..65536 (default 1024)
  --jobs N             split up to N of the INPUTs at the same time, 1..1024 (default 1);
                       each input's band files are written on the cores left over
  --make-demo FILE.wav write the demonstration signal (bass line, chords, noise bursts)
  -h, --help           show this text
  --plugin PATH, --report
                       accepted from earlier versions, which ran the bands through four
                       instances of the VST3 plug-in; ignored, with a note

What --check measures:
  The four bands of the plug-in add up to an all-pass: the input at its full level at every
  frequency, turned in phase by the three crossovers. --check computes that all-pass exactly, in
  double precision and from its textbook form (per crossover the second-order all-pass that a
  Linkwitz-Riley low-pass and high-pass sum to, by the bilinear transform with the plug-in's
  tangent pre-warping; the three in cascade). It never forms or sums bands, so it cannot share a
  fault of the band tree. The sum of the four band signals is compared with it sample by sample,
  and the error energy is reported in dB relative to the signal energy.
  The plug-in computes in single precision, so it cannot match the exact response perfectly.
  --check therefore also runs the same filters in single precision, rounding their coefficients
  each way a faithful design may, and reports the worst as the floor. A correct split lands at
  that floor (within 3 dB); a band routed wrongly, a missing all-pass, a dropped or shifted block,
  or other crossovers than asked land far above it. Low crossovers at high sample rates
  raise the floor of single-precision filters of this kind: about -80 dB for music at the default
  crossovers and 44.1 kHz, but -40 dB or more with a crossover near 20 Hz at 96 or 192 kHz. The
  figures are taken on the band signals as the engine produced them; 16- and 24-bit band files
  add their own rounding.

Exit status:
  0 done; 1 the input or an output failed, or the disk lacks room (nothing is
  written); 2 bad command line; 3 --check found the band sum more than 3 dB above the floor
  (the band files are kept for inspection); 4 band files written, but the input was damaged:
  its header announced another length than it holds, and the band files hold what it holds
  (3 if --check also failed); 129, 130, 143 stopped by SIGHUP, SIGINT, SIGTERM (nothing is
  written).
  With several INPUTs (or a folder), the status is the most serious of the files' statuses, in
  the order 2, 1, 3, 4, 0: 0 only when every file was split cleanly. A signal stops the whole
  run with its status; the files split before it stand, the one being split is not written.
)";
}

} // namespace zenvar::split
