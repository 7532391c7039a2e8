// zenvar-split's command line: what it accepts and what it turns away before any work starts.

#include "tools/split/CommandLine.h"

#include <gtest/gtest.h>

using namespace zenvar::split;

namespace
{
using Task = Options::Task;

// Copies each argument into a StringArray in the given order and hands it to CommandLine::parse.
// The list holds only the arguments, not the program name.
CommandLine::Parsed parse (std::initializer_list<const char*> arguments)
{
    juce::StringArray list;

    for (auto* argument : arguments)
        list.add (argument);

    return CommandLine::parse (list);
}

// Builds the same list and puts "zenvar-split " before it, joined by single spaces. For example, {
// "--jobs", "3" } gives "zenvar-split --jobs 3". No argument is quoted, so "--crossovers=250.5,
// 2000 ,8000" appears as several words in the trace.
juce::String describe (std::initializer_list<const char*> arguments)
{
    juce::StringArray list;

    for (auto* argument : arguments)
        list.add (argument);

    return "zenvar-split " + list.joinIntoString (" ");
}
} // namespace

// Taken together, the rows show the defaults: crossovers of 160, 1000 and 5000 Hz, block size 1024
// and one job. Spaces around crossover commas are accepted. --help wins over a later unknown
// option. Every word that is neither an option nor an option's value is an input, "stems"
// included. Each retired option is listed once, however often it appears, and the word after a
// bare --plugin is taken as its value, not as an input.
TEST (ZenvarSplitCommandLine, AcceptedCommandLinesGiveTheirOptions)
{
    struct Case
    {
        std::initializer_list<const char*> arguments;
        Task task;
        // Joined by spaces, so "" expects no input at all.
        const char* inputs; // joined by spaces
        std::array<double, 3> crossovers;
        bool check;
        // Compared as one joined string, so both order and repeats count.
        const char* retired; // the ignored options of earlier versions, joined by spaces
        const char* outputDirectory;
        int blockSize;
        // Defaults to 1, so rows that end at blockSize expect one job.
        int jobs = 1;
    };

    // clang-format off
    const Case cases[] = {
        { { "mix.wav" }, Task::split, "mix.wav", { 160.0, 1000.0, 5000.0 }, false, "", "", 1024 },
        { { "--crossovers", "20,1000,20000", "mix.wav" }, Task::split, "mix.wav", { 20.0, 1000.0, 20000.0 }, false, "", "", 1024 },
        { { "--crossovers=250.5, 2000 ,8000", "mix.aiff", "--check", "--report", "--out", "bands" },
          Task::split, "mix.aiff", { 250.5, 2000.0, 8000.0 }, true, "--report", "bands", 1024 },
        { { "mix.flac", "--plugin=/elsewhere/Zenvar.vst3", "--block-size", "333", "--report", "--plugin", "x" },
          Task::split, "mix.flac", { 160.0, 1000.0, 5000.0 }, false, "--plugin --report", "", 333 },
        { { "--plot", "response.png" }, Task::plotOnly, "", { 160.0, 1000.0, 5000.0 }, false, "", "", 1024 },
        { { "--make-demo", "demo.wav" }, Task::makeDemo, "", { 160.0, 1000.0, 5000.0 }, false, "", "", 1024 },
        { { "mix.wav", "--help", "--bogus" }, Task::showHelp, "mix.wav", { 160.0, 1000.0, 5000.0 }, false, "", "", 1024 },
        { { "a.wav", "--jobs", "3", "stems", "b.flac", "--check" }, Task::split, "a.wav stems b.flac", { 160.0, 1000.0, 5000.0 }, true, "", "", 1024, 3 },
        { { "--jobs=1", "a.wav" }, Task::split, "a.wav", { 160.0, 1000.0, 5000.0 }, false, "", "", 1024, 1 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // Puts the command line into every failure reported during this iteration, so a failing
        // row can be told apart from the others.
        SCOPED_TRACE (describe (c.arguments));
        const auto parsed = parse (c.arguments);
        // ASSERT leaves the whole test at the first refused row and prints parse's own message.
        // Rows after it go unchecked.
        ASSERT_TRUE (parsed.succeeded()) << parsed.errorMessage;

        const auto& options = parsed.options;
        EXPECT_EQ (options.task, c.task);
        EXPECT_EQ (options.inputPaths.joinIntoString (" "), c.inputs);
        // Compares all three frequencies exactly, so 250.5 has to come through parsing unrounded.
        EXPECT_EQ (options.crossoversHz, c.crossovers);
        EXPECT_EQ (options.check, c.check);
        EXPECT_EQ (options.retiredOptions.joinIntoString (" "), c.retired);
        EXPECT_EQ (options.outputDirectory, c.outputDirectory);
        EXPECT_EQ (options.blockSize, c.blockSize);
        EXPECT_EQ (options.jobs, c.jobs);
    }
}

// Each row names a fragment that the error must contain, not the whole message. The rows mark the
// bounds: crossovers from 20 to 20000 Hz inclusive (19.9 and 20001 are refused), strictly
// ascending (a repeated value is refused), block sizes from 16 to 65536, and jobs from 1 to 1024.
// "--out=" with nothing after the sign counts as a missing path.
TEST (ZenvarSplitCommandLine, RefusedCommandLinesNameTheirFault)
{
    struct Case
    {
        std::initializer_list<const char*> arguments;
        const char* messageFragment;
    };

    // clang-format off
    const Case cases[] = {
        { {}, "no input file" },
        { { "a.wav", "b.wav", "--plot", "response.png" }, "--plot draws the responses at one file's sample rate" },
        { { "mix.wav", "--jobs", "0" }, "--jobs needs a whole number of inputs from 1 to 1024" },
        { { "mix.wav", "--jobs", "2.5" }, "--jobs needs a whole number" },
        { { "mix.wav", "--jobs" }, "--jobs needs a whole number" },
        { { "mix.wav", "--crossovers", "19.9,1000,5000" }, "crossover 1 (19.9 Hz) is outside the plug-in's range of 20 to 20000 Hz" },
        { { "mix.wav", "--crossovers", "160,1000,20001" }, "crossover 3 (20001 Hz) is outside" },
        { { "mix.wav", "--crossovers", "-5,1000,5000" }, "outside the plug-in's range" },
        { { "mix.wav", "--crossovers", "1000,160,5000" }, "must ascend, but crossover 2 (160 Hz) is not above crossover 1 (1000 Hz)" },
        { { "mix.wav", "--crossovers", "160,1000,1000" }, "must ascend" },
        { { "mix.wav", "--crossovers", "160,1000" }, "needs three frequencies" },
        { { "mix.wav", "--crossovers", "160,1000,5000,8000" }, "needs three frequencies" },
        { { "mix.wav", "--crossovers", "160,1k,5000" }, "\"1k\" is not a frequency" },
        { { "mix.wav", "--crossovers", "nan,1000,5000" }, "\"nan\" is not a frequency" },
        { { "mix.wav", "--crossovers", "160,,5000" }, "\"\" is not a frequency" },
        { { "mix.wav", "--crossovers" }, "--crossovers needs three frequencies" },
        { { "mix.wav", "--out" }, "--out needs a path" },
        { { "mix.wav", "--out=" }, "--out needs a path" },
        { { "mix.wav", "--plugin" }, "--plugin needs a path" },
        { { "mix.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { { "mix.wav", "--check=yes" }, "--check takes no value" },
        { { "mix.wav", "--block-size", "8" }, "--block-size needs a whole number of samples from 16 to 65536" },
        { { "mix.wav", "--block-size", "100.5" }, "--block-size needs a whole number" },
        { { "--check" }, "no input file given" },
        { { "--plot", "response.png", "--out", "bands" }, "need an input file" },
        { { "mix.wav", "--plot", "response.jpg" }, "PNG" },
        { { "--make-demo", "demo.wav", "mix.wav" }, "--make-demo only writes the demonstration signal" },
        { { "--make-demo", "demo.flac" }, "WAV file" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c.arguments));
        const auto parsed = parse (c.arguments);
        // EXPECT rather than ASSERT, so one row that parses when it should not still lets every
        // later row run.
        EXPECT_FALSE (parsed.succeeded());
        // The fragment test is a plain substring match, so a row like "PNG" passes wherever that
        // text appears in the message.
        EXPECT_TRUE (parsed.errorMessage.contains (c.messageFragment)) << parsed.errorMessage;
    }
}

