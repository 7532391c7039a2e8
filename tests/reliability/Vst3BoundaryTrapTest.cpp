// The built Zenvar.vst3 as a VST3 host runs it: four linked instances made through the bundle's
// exported factory, their IAudioProcessor::process called on the audio thread under the trap for
// heap calls, locks, waits and system calls. The trap sees everything the host's call reaches: the
// framework's wrapper (mapping the host's buses, reading the automation, the bypass and the process
// context) as well as the plug-in.

#include "reliability/AudioThreadTrap.h"
#include "reliability/BoundaryTrapVerdict.h"
#include "reliability/BoundaryScenario.h"
#include "plugin/Vst3StateEnvelope.h"
#include "support/BundleFactory.h"
#include "support/Vst3ParameterChanges.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <iostream>
#include <optional>
#include <thread>

using namespace zenvar::test;
using namespace Steinberg;

namespace
{
/** What the VST3 wrapper of the framework takes on every block by design: the processor's callback
    lock around the plug-in's callback (contended only while the message thread suspends
    processing or changes the processing state), and the listener locks of the processor and its
    parameters, which every applied automation value takes to notify the parameter's listeners. */
const std::vector<AllowedLock> vst3AllowedLocks {
    { "the processor's callback lock", "processAudio" },
    { "the listener locks of a parameter and its processor", "sendValueChangedMessageToListeners" },
};

/** One instance as the host holds it while processing: the component, its processor interface
    and the host's side of every block (buffers, automation, the answer list, the context). */
struct ProcessingInstance
{
    std::unique_ptr<BundleComponent> instance;
    Vst::IAudioProcessor* processor = nullptr;
    std::vector<Vst::ParamID> automatedIDs;
    Vst::ParamID bypassID = Vst::kNoParamId;
    bool isInputBusActive = true;
    std::vector<double> lastValues;

    Vst3ParameterChanges input, output;
    Vst::ProcessContext context {};

    ~ProcessingInstance()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            instance->getComponent().setActive (false);
            processor->release();
        }
    }
};

class Vst3BoundaryTrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (factory.isOpen()) << factory.getError();

       #if defined(_WIN32)
        // Windows replaces nothing process-wide: the bundle's own imports are pointed at the trap.
        ASSERT_GT (AudioThreadTrap::trapImportsOf (factory.getNativeHandle()), 0);
       #endif

        // The last instance's host switches its input bus off, as hosts do with a track that feeds
        // an effect nothing, and still hands it the bus: the wrapper gives the plug-in silence.
        for (int i = 0; i < BoundaryScenario::numInstances; ++i)
        {
            auto& host = *instances.emplace_back (std::make_unique<ProcessingInstance>());
            host.isInputBusActive = i < BoundaryScenario::numInstances - 1;
            ASSERT_NO_FATAL_FAILURE (startProcessing (host));
        }

        savedState = instances[0]->instance->getState();
        ASSERT_TRUE (findProcessorState (savedState).has_value());
        AudioThreadTrap::clear();
    }

    /** Where the processor's 36 bytes lie in a component state the wrapper wrote. */
    static std::optional<zenvar::Vst3StateEnvelope::Chunk> findProcessorState (const juce::MemoryBlock& componentState)
    {
        const auto chunk = zenvar::Vst3StateEnvelope::findChunk (componentState.getData(), componentState.getSize());

        if (! chunk.has_value() || chunk->size < zenvar::SavedState::sizeInBytes)
            return std::nullopt;

        return chunk;
    }

    static zenvar::SavedState readProcessorState (const juce::MemoryBlock& componentState)
    {
        const auto chunk = findProcessorState (componentState);
        return zenvar::SavedState::fromBytes (chunk.has_value() ? componentState.begin() + chunk->offset : nullptr,
                                              chunk.has_value() ? chunk->size : 0);
    }

    /** The component state saved at the start with its link group replaced. */
    juce::MemoryBlock makeStateInGroup (int linkGroup) const
    {
        auto state = savedState;
        const auto chunk = findProcessorState (state);
        auto* processorBytes = static_cast<uint8_t*> (state.getData()) + chunk->offset;
        zenvar::SavedState::Bytes bytes;
        std::copy_n (processorBytes, bytes.size(), bytes.begin());
        const auto changed = BoundaryScenario::withLinkGroup (bytes, linkGroup);
        std::copy (changed.begin(), changed.end(), processorBytes);
        return state;
    }

    void startProcessing (ProcessingInstance& host)
    {
        host.instance = factory.createComponent();
        ASSERT_TRUE (host.instance->isValid());

        auto& component = host.instance->getComponent();
        ASSERT_EQ (component.queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&host.processor)), kResultOk);

        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        ASSERT_EQ (host.processor->setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, BoundaryScenario::maximumBlockSize, BoundaryScenario::sampleRateHz };
        ASSERT_EQ (host.processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, host.isInputBusActive), kResultTrue);
        ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);
        ASSERT_EQ (component.setActive (true), kResultOk);
        host.processor->setProcessing (true);

        auto& controller = host.instance->getController();

        for (int32 index = 0; index < controller.getParameterCount(); ++index)
        {
            Vst::ParameterInfo info {};
            ASSERT_EQ (controller.getParameterInfo (index, info), kResultOk);

            if ((info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsProgramChange)) != 0)
                continue;

            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            {
                host.bypassID = info.id;
                continue;
            }

            host.automatedIDs.push_back (info.id);
            host.lastValues.push_back (controller.getParamNormalized (info.id));
        }

        ASSERT_EQ (host.automatedIDs.size(), (size_t) BoundaryScenario::numParameters);
        ASSERT_NE (host.bypassID, Vst::kNoParamId);
    }

    /** Every parameter's automation for the block: ramps for the crossovers, steps for the band
        switches, the bypass on in some stretches of blocks. [host side, before the block] */
    void automate (ProcessingInstance& host, int block, int numSamples)
    {
        host.input.clear();
        host.output.clear();

        for (size_t index = 0; index < host.automatedIDs.size(); ++index)
        {
            const auto target = scenario.nextValue ((int) index);
            ASSERT_TRUE (host.input.addRamp (host.automatedIDs[index], host.lastValues[index], target, numSamples, 64));
            host.lastValues[index] = target;
        }

        ASSERT_TRUE (host.input.addRamp (host.bypassID, 0.0, BoundaryScenario::isBypassed (block) ? 1.0 : 0.0, numSamples, numSamples));
    }

    void fillContext (ProcessingInstance& host, int block)
    {
        auto& context = host.context;
        context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid
                      | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kSystemTimeValid
                      | (block % 3 != 0 ? (uint32) Vst::ProcessContext::kPlaying : 0u);
        context.sampleRate = BoundaryScenario::sampleRateHz;
        context.projectTimeSamples += BoundaryScenario::maximumBlockSize;
        context.tempo = 120.0 + block % 7;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.systemTime = (int64) block * 1000000;
    }

    /** One process call of `host` as the audio thread makes it, under the trap: a block of
        `numSamples` through stereo buses, or a parameter flush without audio when it is 0. */
    void process (ProcessingInstance& host, int block, int numSamples)
    {
        float* inputs[2] { scenario.getInput (0), scenario.getInput (1) };
        float* outputs[2] { scenario.getOutput (0), scenario.getOutput (1) };
        Vst::AudioBusBuffers inputBus {}, outputBus {};
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        outputBus.channelBuffers32 = outputs;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = numSamples > 0 ? 1 : 0; // every bus, switched off or not
        data.inputs = numSamples > 0 ? &inputBus : nullptr;
        data.outputs = numSamples > 0 ? &outputBus : nullptr;
        data.inputParameterChanges = &host.input;
        data.outputParameterChanges = &host.output;
        data.processContext = block % 5 == 4 ? nullptr : &host.context;

        const AudioThreadTrap::ScopedAudioThread audioThread;
        host.processor->process (data);
    }

    /** What a host's message thread does between two blocks: loads a saved state into one
        instance (moving it to the other link group and back) and sets a crossover of another from
        its controller, as an edit in the host's own parameter view does. */
    void changeFromAnotherThread (int block)
    {
        const auto state = makeStateInGroup (BoundaryScenario::getLinkGroupLoadedAfter (block));

        std::thread messageThread ([this, block, &state]
        {
            auto& loaded = *instances[(size_t) BoundaryScenario::getInstanceLoadedAfter (block)]->instance;
            loaded.setState (state);
            loaded.setComponentState (state);

            auto& edited = *instances[(size_t) (block + 1) % instances.size()];
            edited.instance->getController().setParamNormalized (edited.automatedIDs[0], scenario.nextValue (0));
        });

        messageThread.join();
    }

    BundleFactory factory;
    std::vector<std::unique_ptr<ProcessingInstance>> instances;
    juce::MemoryBlock savedState;
    BoundaryScenario scenario;
};
} // namespace

TEST_F (Vst3BoundaryTrapTest, ProcessMakesNoHeapCallWaitOrSystemCallAndTakesOnlyTheFrameworksLocks)
{
    for (int block = 0; block < BoundaryScenario::numBlocks; ++block)
    {
        for (auto& host : instances)
        {
            const auto numSamples = scenario.nextBlockSize (true);
            ASSERT_NO_FATAL_FAILURE (automate (*host, block, numSamples));
            fillContext (*host, block);
            process (*host, block, numSamples);
        }

        if (BoundaryScenario::loadsStateAfter (block))
            changeFromAnotherThread (block);
    }

    // One more block each, without automation: every instance takes up what the last one pushed.
    for (auto& host : instances)
    {
        host->input.clear();
        host->output.clear();
        ASSERT_TRUE (host->input.addRamp (host->bypassID, 0.0, 0.0, 64, 64));
        fillContext (*host, BoundaryScenario::numBlocks);
        process (*host, BoundaryScenario::numBlocks, 64);
    }

    const BoundaryTrapVerdict verdict (AudioThreadTrap::getOffenceSites(), vst3AllowedLocks);
    std::cout << "[ boundary ] VST3, " << (BoundaryScenario::numBlocks + 1) * BoundaryScenario::numInstances << " process calls: "
              << verdict.getNumHeapCalls() << " heap calls; locks allowed: " << verdict.describeAllowed() << "\n";

    EXPECT_EQ (verdict.getNumForbidden(), 0) << verdict.describeForbidden();

    // The blocks really reached the plug-in and its link group: the last instance's automation,
    // pushed by its last automated block, is what all four hold.
    const auto last = readProcessorState (instances.back()->instance->getState());

    for (size_t index = 0; index < instances.size(); ++index)
    {
        const auto state = readProcessorState (instances[index]->instance->getState());
        EXPECT_EQ (state.linkGroup, 0) << "instance " << index;
        EXPECT_EQ (state.crossoversHz, last.crossoversHz) << "instance " << index;
    }
}
