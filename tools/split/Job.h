#pragma once

#include "tools/split/BandFiles.h"
#include "tools/split/CommandLine.h"
#include "tools/split/ResponseMeasurement.h"

#include <memory>

namespace zenvar::split
{

class Host;
class InputFile;
class OutputFile;
class SumCheck;

/** One run of zenvar-split: splits a file into its band files, draws the response plot or writes
    the demonstration signal, as the options ask, and prints what it did on stdout. Failures are
    thrown as a Failure before any output appears under its name. [main thread] */
class Job
{
public:
    explicit Job (const Options& optionsToRun);

    /** Does the work; returns the exit status: 0, Failure::checkFailed when the band sum fails
        --check, or Failure::damagedInput when the input held less (or more) than its header
        announced. Between blocks it asks Interruption whether a signal asked it to stop. */
    int run();

private:
    int split();
    BandFiles::Targets prepareBandFiles (const InputFile& input, const juce::File& outputDirectory) const;
    void writeBands (InputFile& input, Host& host, BandFiles& bandFiles, SumCheck& check) const;
    int reportOutcome (const InputFile& input, const SumCheck& check) const;
    void plotOnly();
    void makeDemo();

    void checkCrossoversFit (double sampleRate) const;
    std::unique_ptr<OutputFile> drawResponsesIfAsked (double sampleRate) const;
    void removeLeftovers (const juce::Array<juce::File>& outputs) const;
    void checkRoomForBandFiles (const InputFile& input, const juce::File& folder) const;
    juce::File resolveOutputDirectory (const juce::File& input) const;
    void checkNothingOverwritesInput (const InputFile& input, const std::array<juce::File, numBands>& targets) const;

    Options options;
};

} // namespace zenvar::split
