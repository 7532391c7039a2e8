#pragma once

#include "Lv2World.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zenvar::test
{

/** One instance of the plug-in, run the way an LV2 host runs it: stereo audio ports, the control
    atom ports carrying patch:Set and patch:Get messages, the enabled and free-wheeling ports, and
    the state interface for saving and restoring. */
class Lv2Instance
{
public:
    Lv2Instance (Lv2World& world, double sampleRate = 48000.0);
    ~Lv2Instance();

    /** Whether lilv could instantiate the plug-in. */
    bool isValid() const noexcept { return instance != nullptr; }
    LV2_Handle getHandle() const noexcept;

    /** Queues a patch:Set of the parameter labelled `name` for the next run, at sample `frame`
        of its first block. Queue the messages of one run in time order. */
    void setParameter (const std::string& name, float value, int frame = 0);

    /** Sets the control port a host uses to bypass the plug-in (lv2:enabled), for the next runs. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled ? 1.0f : 0.0f; }

    /** Queues a patch:Get (a host asking for every value) for the next run. */
    void askForValues();

    /** Runs the plug-in over `buffer` (stereo) in place, in blocks of at most maxBlockLength; an
        empty buffer runs one block of silence. Queued messages go with the first block. */
    void run (juce::AudioBuffer<float>& buffer);

    /** As run(buffer), but each of the host's calls into the plug-in is made by `aroundPluginRun`,
        which is handed the call and must make it once: a test can mark exactly the host's call
        as an audio thread's, apart from the host's own work before and after it. */
    using PluginRun = std::function<void()>;
    void run (juce::AudioBuffer<float>& buffer, const std::function<void (const PluginRun&)>& aroundPluginRun);
    void runSilence()
    {
        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        run (silence);
    }

    /** The latest value the plug-in reported for each parameter (by label) with patch:Set on its
        output port, since construction or clearReportedValues(). */
    const std::map<std::string, float>& getReportedValues() const noexcept { return reported; }
    void clearReportedValues() { reported.clear(); }

    /** A state as the host keeps it: property URI to (type URI, bytes). */
    using State = std::map<std::string, std::pair<std::string, std::vector<char>>>;

    /** Saves the instance through the plug-in's state interface. */
    State saveState();

    /** Restores a state through the plug-in's state interface; returns the plug-in's status. */
    int restoreState (const State& state);

private:
    void writeQueuedMessages();
    void readOutputMessages();

    Lv2World& world;
    LilvInstance* instance = nullptr;
    std::vector<float> audio[4];
    std::vector<LV2_Atom_Event> inputSequence, outputSequence; // atom-aligned storage
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    struct QueuedSet
    {
        std::string uri;
        float value;
        int frame;
    };

    std::vector<QueuedSet> queuedSets;
    bool getQueued = false;
    std::map<std::string, float> reported;
    LV2_Atom_Forge forge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2Instance)
};

/** The processor's 36 saved bytes inside a saved LV2 state (JUCE's Base64 text under the
    plug-in's StateString key), or nothing. */
juce::MemoryBlock getProcessorState (const Lv2Instance::State& state);

} // namespace zenvar::test
