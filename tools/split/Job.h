#pragma once

#include "tools/split/BandFiles.h"
#include "tools/split/CommandLine.h"
#include "tools/split/InputList.h"
#include "tools/split/ResponseMeasurement.h"

#include <memory>
#include <mutex>
#include <ostream>

namespace zenvar::split
{

class BatchRecord;
class SplitEngine;
class InputFile;
class Progress;
class OutputFile;
class SumCheck;

/** One run of zenvar-split: splits a file, several files or a folder's files into their band
    files, draws the response plot or writes the demonstration signal, as the options ask, and
    prints what it did on stdout. A single file's failure is thrown as a Failure before any output
    appears under its name; a run of several files reports each failure, goes on with the next file
    and ends with a summary. [main thread] */
class Job
{
public:
    explicit Job (const Options& optionsToRun);

    /** Does the work; returns the exit status: 0, Failure::checkFailed when the band sum fails
        --check, or Failure::damagedInput when the input held less (or more) than its header
        announced; for several files the worst of theirs (BatchRecord). Between blocks it asks
        Interruption whether a signal asked it to stop. */
    int run();

private:
    int splitInputs();
    int splitBatch (const InputList& inputs);
    void splitEntriesInTurn (const InputList& inputs, Progress& progress, BatchRecord& record);
    void splitEntriesAtOnce (const InputList& inputs, Progress& progress, BatchRecord& record);
    void splitEntry (const InputList::Entry& entry, Progress& progress, BatchRecord& record);
    int splitFile (const juce::File& inputFile, Progress& progress, BatchRecord* batch);
    int splitClaimedFile (InputFile& input, const juce::File& outputDirectory, const BandFiles::Targets& targets, Progress& progress);
    void say (std::ostream& stream, const juce::String& line, Progress& progress);
    BandFiles::Targets prepareBandFiles (const InputFile& input, const juce::File& outputDirectory) const;
    void writeBands (InputFile& input, SplitEngine& engine, BandFiles& bandFiles, SumCheck& check, Progress& progress) const;
    int reportOutcome (const InputFile& input, const SumCheck& check, Progress& progress);
    void plotOnly();
    void makeDemo();

    void checkCrossoversFit (double sampleRate) const;
    std::unique_ptr<OutputFile> drawResponsesIfAsked (double sampleRate) const;
    void removeLeftovers (const juce::Array<juce::File>& outputs) const;
    void checkRoomForBandFiles (const InputFile& input, const juce::File& folder) const;
    juce::File resolveOutputDirectory (const juce::File& input) const;
    void checkNothingOverwritesInput (const InputFile& input, const std::array<juce::File, numBands>& targets) const;

    Options options;
    bool splitsInputsAtOnce = false; // the files of a batch are split on several threads, --jobs
    std::mutex sayLock;              // one line at a time on stdout and stderr
    std::mutex recordLock;           // guards the batch's BatchRecord
};

} // namespace zenvar::split
