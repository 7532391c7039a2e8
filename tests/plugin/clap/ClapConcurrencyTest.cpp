// Zenvar.clap used from several threads at once, as a CLAP host uses it: each instance processes
// on an audio thread of its own, with host automation in its blocks, while the test thread, as the
// host's main thread, reads parameter values, saves and restores states (moving an instance
// between link groups) and runs the open editor on its timer.
// Built for ThreadSanitizer too (scripts/sanitize.sh), which reports any unsynchronised access in
// the wrapper or the plug-in; the audio threads only count what they see, and every check runs on
// the test thread after they have stopped.

#include "ClapHostedTest.h"
#include "SavedStateBytes.h"
#include "X11HostWindow.h"

#include "support/NoiseBuffer.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace zenvar::test;

using ClapConcurrencyTest = ClapHostedTest;

namespace
{
constexpr int numInstances = 3;
constexpr int blocksPerAudioThread = 3000;
constexpr int blockLength = 64;

/** One host audio thread running one instance for a fixed number of blocks, each with a few
    parameter events. */
class AudioThread
{
public:
    AudioThread (ClapPluginInstance& instanceToRun, unsigned seed)
        : instance (instanceToRun)
    {
        for (uint32_t index = 0; index < instance.getNumParameters(); ++index)
            parameters.push_back (instance.getParameterInfo (index));

        thread = std::thread ([this, seed] { run (seed); });
    }

    ~AudioThread() { join(); }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    bool isFinished() const noexcept { return finished.load(); }

    std::atomic<int> numNonFiniteBlocks { 0 };
    std::atomic<int> numFailedBlocks { 0 };

private:
    void run (unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> value (0.0, 1.0);
        std::uniform_int_distribution<size_t> parameter (0, parameters.size() - 1);
        auto buffer = makeNoise (2, blockLength, seed);

        for (int block = 0; block < blocksPerAudioThread; ++block)
        {
            ClapInputEvents events;

            for (uint32_t time = 0; time < blockLength; time += 16)
                events.addParameterValue (parameters[parameter (random)], value (random), time);

            if (instance.process (buffer, events) != CLAP_PROCESS_CONTINUE)
                numFailedBlocks.fetch_add (1);

            for (int channel = 0; channel < 2; ++channel)
                for (int sample = 0; sample < blockLength; ++sample)
                    if (! std::isfinite (buffer.getSample (channel, sample)))
                    {
                        numNonFiniteBlocks.fetch_add (1);
                        buffer = makeNoise (2, blockLength, seed + (unsigned) block);
                        channel = 2;
                        break;
                    }
        }

        finished.store (true);
    }

    ClapPluginInstance& instance;
    std::vector<clap_param_info> parameters;
    std::atomic<bool> finished { false };
    std::thread thread;
};
} // namespace

TEST_F (ClapConcurrencyTest, InstancesProcessOnTheirOwnThreadsWhileTheMainThreadUsesThem)
{
    std::vector<ClapPluginInstance*> group;

    for (int i = 0; i < numInstances; ++i)
    {
        group.push_back (createInstance());
        ASSERT_NE (group.back(), nullptr);
        ASSERT_TRUE (group.back()->activate (48000.0, blockLength));
    }

    X11HostWindow window (400, 120);
    const auto* gui = group[0]->getExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto withEditor = window.isOpen() && gui->create (group[0]->get(), CLAP_WINDOW_API_X11, false);

    if (withEditor)
    {
        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window.getWindowId();
        gui->set_parent (group[0]->get(), &parent);
        gui->show (group[0]->get());
    }

    std::vector<std::unique_ptr<AudioThread>> audioThreads;

    for (size_t i = 0; i < group.size(); ++i)
        audioThreads.push_back (std::make_unique<AudioThread> (*group[i], 100 + (unsigned) i));

    auto allFinished = [&]
    {
        return std::all_of (audioThreads.begin(), audioThreads.end(), [] (auto& t) { return t->isFinished(); });
    };

    // The main thread's part: what a host does while its tracks play.
    int iteration = 0;
    int numStateFailures = 0, numBadValues = 0;

    while (! allFinished())
    {
        for (auto* instance : group)
            for (const auto value : instance->getParameterValues())
                numBadValues += (value >= 0.0 && value <= 1.0) ? 0 : 1;

        auto& moved = *group[(size_t) iteration % group.size()];

        if (auto state = moved.saveState())
        {
            SavedStateBytes::writeInt (*state, SavedStateBytes::linkGroupOffset, iteration % 3);
            numStateFailures += moved.loadState (*state) ? 0 : 1;
        }
        else
        {
            ++numStateFailures;
        }

        getHost (0).runEventLoopFor (2);
        ++iteration;
    }

    for (auto& thread : audioThreads)
        thread->join();

    if (withEditor)
        gui->destroy (group[0]->get());

    EXPECT_GT (iteration, 1) << "the main thread worked while the audio threads ran";
    EXPECT_EQ (numStateFailures, 0);
    EXPECT_EQ (numBadValues, 0);

    for (size_t i = 0; i < audioThreads.size(); ++i)
    {
        EXPECT_EQ (audioThreads[i]->numFailedBlocks.load(), 0) << "instance " << i;
        EXPECT_EQ (audioThreads[i]->numNonFiniteBlocks.load(), 0) << "instance " << i;
    }
}
