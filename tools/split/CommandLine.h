#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <juce_core/juce_core.h>

#include <array>

namespace zenvar::split
{

/** What one run of zenvar-split is asked to do, as read from its command line. */
struct Options
{
    enum class Task
    {
        split,    // split the input files, optionally also drawing the response plot of one
        plotOnly, // only measure and draw the response plot
        makeDemo, // only write the demonstration signal
        showHelp
    };

    Task task = Task::showHelp;

    juce::StringArray inputPaths; // files and folders, in the order given
    juce::String outputDirectory; // empty: the band files go beside the input
    juce::String plotPath;        // empty: no plot
    juce::String demoPath;

    std::array<double, numCrossovers> crossoversHz = getDefaultCrossoversHz<double>();
    bool check = false;
    juce::StringArray retiredOptions; // options of earlier versions that are accepted and ignored
    int blockSize = defaultBlockSize;
    int jobs = 1; // inputs split at the same time

    /** Samples per channel read and processed at a time, unless the command line says otherwise. */
    static constexpr int defaultBlockSize = 1024;
};

/** Reads and validates zenvar-split's arguments. Everything that can be judged without opening a
    file is checked here, so a bad command line fails before any work starts. [main thread] */
class CommandLine
{
public:
    /** The outcome of parsing: options when `errorMessage` is empty, otherwise a message that
        names the offending argument. */
    struct Parsed
    {
        Options options;
        juce::String errorMessage;

        bool succeeded() const noexcept { return errorMessage.isEmpty(); }
    };

    /** Parses the arguments after the program name. */
    static Parsed parse (const juce::StringArray& arguments);

    /** The --help text. */
    static juce::String getHelpText();
};

} // namespace zenvar::split
