/*
 * Carries out one run of zenvar-split. run() dispatches on the task; splitting collects the inputs
 * and splits either one file, where any Failure ends the run, or a batch, where each input's
 * Failure is reported and recorded and only a signal stops the whole run. A batch goes through its
 * inputs in turn or, with --jobs above 1, on several threads that share the progress, the record
 * and the output lines under locks. Splitting one file opens and checks it, plans the band files
 * and removes leftovers, checks disk room, draws the response plot if asked, and streams the file
 * through the engine into the band files. The band files are committed only after a last check for
 * a signal.
 */
#include "tools/split/Job.h"

#include "tools/split/BandFiles.h"
#include "tools/split/BatchRecord.h"
#include "tools/split/DemoSignal.h"
#include "tools/split/DiskSpace.h"
#include "tools/split/Failure.h"
#include "tools/split/InputFile.h"
#include "tools/split/InputList.h"
#include "tools/split/Interruption.h"
#include "tools/split/OutputFile.h"
#include "tools/split/Progress.h"
#include "tools/split/ResponsePlot.h"
#include "tools/split/SplitEngine.h"
#include "tools/split/StreamedSplit.h"
#include "tools/split/SumCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <future>
#include <iostream>
#include <optional>

namespace zenvar::split
{

namespace
{
/** The response plot is measured at this rate when no input decides it. */
constexpr double plotOnlySampleRate = 48000.0;

juce::File resolvePath (const juce::String& path)
{
    // getChildFile keeps an absolute path as it is and takes a relative one from the working
    // directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** A folder created for the band files, removed again if the run fails and leaves it empty. */
class CreatedFolder
{
public:
    explicit CreatedFolder (const juce::File& folderToCreate)
    {
        // A folder that already exists is never removed, since `folder` then stays empty.
        if (folderToCreate.isDirectory())
            return;

        if (folderToCreate.exists())
            throw Failure ("--out " + folderToCreate.getFullPathName() + " is a file, not a folder");

        if (! folderToCreate.createDirectory())
            throw Failure ("cannot create the output folder " + folderToCreate.getFullPathName());

        folder = folderToCreate;
    }

    ~CreatedFolder()
    {
        // Hidden files are not counted, so a folder holding only such files counts as empty and is
        // removed together with them.
        if (! keep && folder != juce::File() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) == 0)
            folder.deleteRecursively();
    }

    void keepIt() noexcept { keep = true; }

private:
    juce::File folder;
    bool keep = false;
};

/** Writes the demonstration signal to `file` as a 24-bit stereo WAV at its default rate, under a
    temporary name until complete. */
void writeDemoSignal (const juce::File& file)
{
    const auto signal = DemoSignal::render (DemoSignal::defaultSampleRate);
    OutputFile output (file);
    auto stream = output.createStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), DemoSignal::defaultSampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        throw Failure ("cannot write " + file.getFullPathName());

    // Released only once the writer exists; when createWriterFor() fails, the unique_ptr still
    // owns and frees the stream.
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
        throw Failure ("writing " + file.getFullPathName() + " failed (is the disk full?)");

    // Destroying the writer completes the file, so it is whole before the signal check and the
    // commit.
    writer.reset();
    Interruption::throwIfRequested();
    output.commit();
}

} // namespace

//==============================================================================
Job::Job (const Options& optionsToRun)
    : options (optionsToRun)
{
}

int Job::run()
{
    for (const auto& retired : options.retiredOptions)
        std::cerr << "zenvar-split: note: " << retired << " is no longer used: the program computes the four bands itself, in one pass,"
                  << " and loads no plug-in" << std::endl;

    switch (options.task)
    {
        case Options::Task::split:
            return splitInputs();

        case Options::Task::plotOnly:
            plotOnly();
            return 0;

        case Options::Task::makeDemo:
            makeDemo();
            return 0;

        case Options::Task::showHelp:
            std::cout << CommandLine::getHelpText();
            return 0;
    }

    // Reached only for a task value outside the enumeration.
    return 0;
}

//==============================================================================
int Job::splitInputs()
{
    const auto inputs = InputList::collect (options.inputPaths, juce::File::getCurrentWorkingDirectory());

    if (inputs.isBatch())
        return splitBatch (inputs);

    // A list that is no batch holds one file named directly, which carries no refusal, so it goes
    // straight to splitFile(). With no record, its Failure ends the run.
    Progress progress (1, 0);
    return splitFile (inputs.getEntries().front().file, progress, nullptr);
}

int Job::splitBatch (const InputList& inputs)
{
    if (options.plotPath.isNotEmpty())
        throw Failure ("--plot draws the responses at one file's sample rate; give it a single input file", Failure::badArguments);

    BatchRecord record;
    Progress progress ((int) inputs.getEntries().size(), inputs.getTotalBytes());
    // The work runs in parallel only when there are both several jobs and several entries.
    splitsInputsAtOnce = options.jobs > 1 && inputs.getEntries().size() > 1;

    try
    {
        if (splitsInputsAtOnce)
            splitEntriesAtOnce (inputs, progress, record);
        else
            splitEntriesInTurn (inputs, progress, record);
    }
    catch (const Failure&)
    {
        // Only a signal stops the whole run; what is committed stands, and the summary says how far it got.
        progress.finish();
        std::cout << record.describe() << " before the run was stopped" << std::endl;
        // Rethrown, so the signal's Failure, with its exit status, still ends the run after the
        // summary.
        throw;
    }

    progress.finish();
    std::cout << record.describe() << std::endl;
    return record.getWorstExitStatus();
}

void Job::splitEntriesInTurn (const InputList& inputs, Progress& progress, BatchRecord& record)
{
    juce::int64 bytesBefore = 0;

    for (size_t index = 0; index < inputs.getEntries().size(); ++index)
    {
        const auto& entry = inputs.getEntries()[index];
        progress.startFile ((int) index, bytesBefore, entry.sizeInBytes);
        // bytesBefore places each file within the total: with sizes 100 and 300 bytes, the second
        // file starts at 100 of 400.
        bytesBefore += entry.sizeInBytes;
        splitEntry (entry, progress, record);
    }
}

/** --jobs N: N threads each take the next input nobody has taken. An input's band files, its lines
    and its place in the record are its own; the record and the output lines are taken under locks,
    and the bar counts finished files. */
void Job::splitEntriesAtOnce (const InputList& inputs, Progress& progress, BatchRecord& record)
{
    const auto& entries = inputs.getEntries();

    // Created once, before the threads, so that no input's failure can remove the folder while
    // another input writes into it; removed once they are done if nothing was written there.
    std::optional<CreatedFolder> outputFolder;

    if (options.outputDirectory.isNotEmpty())
        try { outputFolder.emplace (resolvePath (options.outputDirectory)); }
        catch (const Failure&) {} // each input then reports it

    std::atomic<size_t> nextEntry { 0 };
    std::atomic<int> filesDone { 0 };
    std::atomic<juce::int64> bytesDone { 0 };
    std::vector<std::future<void>> threads;

    // There are no more threads than entries. Each thread takes indices from the atomic counter,
    // so every entry is split by one thread only, and a thread takes no new entry once a signal
    // has arrived.
    for (int thread = 0; thread < std::min (options.jobs, (int) entries.size()); ++thread)
        threads.push_back (std::async (std::launch::async, [&]
        {
            for (auto index = nextEntry++; index < entries.size() && Interruption::getReceivedSignal() == 0; index = nextEntry++)
            {
                splitEntry (entries[index], progress, record);
                progress.showFilesDone (++filesDone, bytesDone += entries[index].sizeInBytes);
            }
        }));

    // All threads have finished before any failure is rethrown, so none still uses the locals the
    // lambda captures by reference.
    for (auto& thread : threads)
        thread.wait();

    for (auto& thread : threads)
        thread.get(); // throws the first thread's failure, a signal's
}

void Job::splitEntry (const InputList::Entry& entry, Progress& progress, BatchRecord& record)
{
    auto status = 0;

    try
    {
        if (entry.refusal.isNotEmpty())
            throw Failure (entry.refusal);

        status = splitFile (entry.file, progress, &record);
    }
    catch (const Failure& failure)
    {
        // A signal's Failure must reach splitBatch() to stop the run; any other Failure only marks
        // this input.
        if (Interruption::getReceivedSignal() != 0)
            throw;

        say (std::cerr, "zenvar-split: " + juce::String (failure.what()), progress);
        status = failure.getExitStatus();
    }

    // The record is shared by the threads of --jobs, hence the lock.
    const std::scoped_lock locked (recordLock);
    record.add (status);
}

int Job::splitFile (const juce::File& inputFile, Progress& progress, BatchRecord* batch)
{
    InputFile input (inputFile);
    // Refused before any output is planned or any leftover is removed.
    checkCrossoversFit (input.getSampleRate());

    const auto outputDirectory = resolveOutputDirectory (input.getFile());
    const auto targets = prepareBandFiles (input, outputDirectory);

    if (batch == nullptr)
        return splitClaimedFile (input, outputDirectory, targets, progress);

    const juce::Array<juce::File> bandFiles { targets.data(), (int) targets.size() };
    const auto withRecord = [this, batch] (auto&& change)
    {
        const std::scoped_lock locked (recordLock);
        change (*batch);
    };

    // The input's band files are claimed in the record before writing and released again if
    // splitting throws for any reason.
    withRecord ([&] (BatchRecord& record) { record.claimBandFiles (input.getFile(), bandFiles); });

    try
    {
        return splitClaimedFile (input, outputDirectory, targets, progress);
    }
    catch (...)
    {
        withRecord ([&] (BatchRecord& record) { record.releaseBandFiles (bandFiles); });
        throw;
    }
}

int Job::splitClaimedFile (InputFile& input, const juce::File& outputDirectory, const BandFiles::Targets& targets, Progress& progress)
{
    if (input.isDamaged())
        say (std::cerr, "zenvar-split: warning: " + input.getFile().getFileName() + " is damaged: " + input.describeDamage()
                            + "; splitting the " + juce::String (input.getLengthInSeconds(), 2) + " s that are there",
             progress);

    // Measured and drawn first; the picture is committed together with the band files.
    const auto plotFile = drawResponsesIfAsked (input.getSampleRate());
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    SplitEngine engine (input.getNumChannels(), input.getSampleRate(), options.blockSize);
    engine.applyCrossovers (options.crossoversHz);
    // A signal during setup stops the run before any band file is created.
    Interruption::throwIfRequested();

    // Without --out the band files go beside the input, in a folder that exists, so nothing is
    // created or removed. bandFiles is declared after this, so it is destroyed first and the
    // folder is judged empty only after bandFiles is gone.
    CreatedFolder createdFolder (outputDirectory == juce::File() ? input.getFile().getParentDirectory() : outputDirectory);
    BandFiles bandFiles (targets, input.getFormat(), input.getSampleRate(), input.getNumChannels(), input.getBitsPerSample());

    SumCheck check;
    check.prepare (input.getNumChannels(), input.getSampleRate(), engine.getCrossoversHz());
    writeBands (input, engine, bandFiles, check, progress);

    // The last moment a signal stops the run; once committed, the band files stand.
    Interruption::throwIfRequested();
    bandFiles.commit();
    // Kept from here on, since the folder now holds committed band files.
    createdFolder.keepIt();

    if (plotFile != nullptr)
        plotFile->commit();

    // The time covers engine setup, writing and commit, but not the plot drawn before startMs. For
    // example, 60 s of audio split in 2 s reports 30.0x real time, and the 1e-6 floor keeps the
    // division finite.
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;

    // The lines of one input together, whatever other inputs print meanwhile.
    auto lines = input.getFile().getFileName() + ": " + juce::String (input.getLengthInSeconds(), 2) + " s of " + input.describe()
               + " split into 4 bands in " + juce::String (elapsedSeconds, 2) + " s ("
               + juce::String (input.getLengthInSeconds() / std::max (elapsedSeconds, 1.0e-6), 1) + "x real time): "
               + targets[0].getFullPathName() + " .. " + targets[3].getFileName();

    if (plotFile != nullptr)
        lines << "\nresponse plot: " << plotFile->getTarget().getFullPathName();

    if (options.check)
        lines << "\n" << check.describe();

    say (std::cout, lines, progress);
    return reportOutcome (input, check, progress);
}

void Job::say (std::ostream& stream, const juce::String& line, Progress& progress)
{
    const std::scoped_lock locked (sayLock);
    // Finishes the progress line first, so the message stands on a line of its own; sayLock keeps
    // the lines of parallel inputs whole.
    progress.finish();
    stream << line << std::endl;
}

BandFiles::Targets Job::prepareBandFiles (const InputFile& input, const juce::File& outputDirectory) const
{
    const auto targets = BandFiles::planTargets (input.getFile(), outputDirectory);
    // Checked before leftovers are removed, so nothing is deleted when an output would land on the
    // input.
    checkNothingOverwritesInput (input, targets);

    juce::Array<juce::File> outputs { targets.data(), (int) targets.size() };

    if (options.plotPath.isNotEmpty())
        outputs.add (resolvePath (options.plotPath));

    // Leftovers first, so the room they took counts as free.
    removeLeftovers (outputs);
    // Room is checked in the band files' folder; the plot is not counted.
    checkRoomForBandFiles (input, targets[0].getParentDirectory());
    return targets;
}

void Job::writeBands (InputFile& input, SplitEngine& engine, BandFiles& bandFiles, SumCheck& check, Progress& progress) const
{
    // Inputs split at the same time share a bar that counts files, not samples.
    if (! splitsInputsAtOnce)
        progress.setFileLength (input.getLengthInSamples(), input.getSampleRate());

    Interruption::throwIfRequested();

    StreamedSplit split (engine, StreamedSplit::chooseNumWriters (splitsInputsAtOnce ? options.jobs : 1));

    split.run (input, bandFiles, [&] (const juce::AudioBuffer<float>& block, const SplitEngine::BandBuffers& bands, int numSamples, juce::int64 done)
    {
        // Blocks feed the sum check only with --check, and the bar advances by the samples done.
        if (options.check)
            check.addBlock (block, bands, numSamples);

        progress.update (done);
    });
}

int Job::reportOutcome (const InputFile& input, const SumCheck& check, Progress& progress)
{
    // A failed sum check outranks a damaged input: its status is returned instead of the status
    // for damage.
    if (options.check && ! check.passes())
    {
        say (std::cerr, "zenvar-split: the four bands of " + input.getFile().getFileName()
                            + " do not add up to the all-pass response of the input; the band files are kept for inspection",
             progress);
        return Failure::checkFailed;
    }

    return input.isDamaged() ? Failure::damagedInput : 0;
}

void Job::plotOnly()
{
    // Leftovers of a stopped run are removed before the new plot is written beside them.
    removeLeftovers ({ resolvePath (options.plotPath) });
    const auto plotFile = drawResponsesIfAsked (plotOnlySampleRate);
    Interruption::throwIfRequested();
    plotFile->commit();
    std::cout << "response plot: " << plotFile->getTarget().getFullPathName() << std::endl;
}

void Job::makeDemo()
{
    const auto file = resolvePath (options.demoPath);

    // Only the folder must exist; it is never created for the demonstration file.
    if (! file.getParentDirectory().isDirectory())
        throw Failure ("cannot write " + file.getFullPathName() + ": its folder does not exist");

    removeLeftovers ({ file });
    writeDemoSignal (file);
    std::cout << "demonstration signal: " << file.getFullPathName() << " ("
              << juce::String (DemoSignal::lengthInSeconds, 1) << " s, stereo, 44100 Hz, 24-bit WAV)" << std::endl;
}

//==============================================================================
void Job::checkCrossoversFit (double sampleRate) const
{
    // A crossover at or above half the rate is refused: at 22050 Hz, any crossover from 11025 Hz
    // up.
    for (const auto hz : options.crossoversHz)
        if (hz >= sampleRate * 0.5)
            throw Failure ("the crossover at " + juce::String (hz, 0) + " Hz lies at or above half the sample rate of "
                               + juce::String (sampleRate, 0) + " Hz; choose lower --crossovers for this file",
                           Failure::badArguments);
}

std::unique_ptr<OutputFile> Job::drawResponsesIfAsked (double sampleRate) const
{
    if (options.plotPath.isEmpty())
        return nullptr;

    const auto target = resolvePath (options.plotPath);

    if (! target.getParentDirectory().isDirectory())
        throw Failure ("cannot write the response plot " + target.getFullPathName() + ": its folder does not exist");

    // Checked here as well because plotOnly() reaches this without an input file.
    checkCrossoversFit (sampleRate);

    auto plotFile = std::make_unique<OutputFile> (target);

    // The measurement uses its own one-channel engine with the run's crossovers and block size,
    // apart from the engine that splits the input.
    SplitEngine engine (1, sampleRate, options.blockSize);
    engine.applyCrossovers (options.crossoversHz);
    ResponsePlot::writePng (ResponseMeasurement::measure (engine), *plotFile);
    return plotFile;
}

void Job::removeLeftovers (const juce::Array<juce::File>& outputs) const
{
    int removed = 0;

    for (const auto& output : outputs)
        removed += OutputFile::removeLeftoversFor (output);

    // The note names only the first of the outputs.
    if (removed > 0)
        std::cerr << "zenvar-split: removed " << removed << " unfinished file" << (removed == 1 ? "" : "s")
                  << " that a stopped run left beside " << outputs.getFirst().getFileName() << std::endl;
}

void Job::checkRoomForBandFiles (const InputFile& input, const juce::File& folder) const
{
    // Four times the estimate for one band file: 10 MB each needs 40 MB.
    const auto neededBytes = SplitEngine::numBands * BandFiles::estimateFileBytes (input.getFormat(), input.getNumChannels(), input.getBitsPerSample(), input.getLengthInSamples());
    const auto availableBytes = DiskSpace::getAvailableBytes (folder);

    // When the free space cannot be learned, the check is skipped rather than refusing the run.
    if (availableBytes.has_value() && *availableBytes < (std::uintmax_t) neededBytes)
        throw Failure ("not enough space for the band files in " + folder.getFullPathName() + ": they need up to "
                       + juce::File::descriptionOfSizeInBytes (neededBytes) + ", and its disk has "
                       + juce::File::descriptionOfSizeInBytes ((juce::int64) *availableBytes)
                       + " free; free some space or choose another --out folder");
}

juce::File Job::resolveOutputDirectory (const juce::File& input) const
{
    if (options.outputDirectory.isEmpty())
        return {};

    const auto folder = resolvePath (options.outputDirectory);

    if (folder.existsAsFile())
        throw Failure ("--out " + folder.getFullPathName() + " is a file, not a folder");

    if (OutputFile::refersToSameFile (folder, input))
        throw Failure ("--out names the input file");

    return folder;
}

void Job::checkNothingOverwritesInput (const InputFile& input, const std::array<juce::File, numBands>& targets) const
{
    auto refuse = [&input] (const juce::File& output)
    {
        throw Failure ("the output " + output.getFullPathName() + " would overwrite the input "
                       + input.getFile().getFullPathName() + "; choose another --out folder or --plot name");
    };

    for (const auto& target : targets)
        if (OutputFile::refersToSameFile (target, input.getFile()))
            refuse (target);

    if (options.plotPath.isEmpty())
        return;

    const auto plot = resolvePath (options.plotPath);

    if (OutputFile::refersToSameFile (plot, input.getFile()))
        refuse (plot);

    // Without this check the plot would be written over one of the band files of the same run.
    for (const auto& target : targets)
        if (OutputFile::refersToSameFile (plot, target))
            throw Failure ("--plot " + plot.getFullPathName() + " names one of the band files");
}

} // namespace zenvar::split
