/* The native side of benchmarks/compare-web-with-native.sh: what the listening page's worklet asks
   of the engine per render quantum, natively, through the same C interface the WebAssembly module
   exports (web/engine/WebSplitter.cpp, compiled here). Stereo, 48 kHz, 128 frames a call, the
   same noise as the page's timing hook (web/app.js, zenvarTest.timeQuanta), crossovers static or
   given a new target every quantum, so that a ramp is always running.

   Usage: WebQuantumCost [quanta per round = 20000] [rounds = 5]
   Prints the lanes the tree runs, then "static <ns per quantum>" and "ramping <ns per quantum>",
   each the median of the rounds. */

#include "web/engine/WebSplitter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int quantum = 128;
constexpr int numChannels = 2;
constexpr int numBands = 4;

/** Nanoseconds per quantum over `quanta` calls, crossovers static or ramping. */
double timeRound (ZenvarWebSplitter* splitter, const float* input, float* bands, int quanta, bool ramping)
{
    zenvar_web_set_crossovers (splitter, 160.0f, 1000.0f, 5000.0f);
    zenvar_web_reset (splitter);
    const auto start = std::chrono::steady_clock::now();

    for (int index = 0; index < quanta; ++index)
    {
        // Two sets of targets in turn: each starts a 10 ms ramp (480 samples) from where the
        // last one had got to, so every quantum ramps all three crossovers.
        if (ramping)
        {
            if ((index & 1) != 0)
                zenvar_web_set_crossovers (splitter, 250.0f, 1600.0f, 7000.0f);
            else
                zenvar_web_set_crossovers (splitter, 160.0f, 1000.0f, 5000.0f);
        }

        zenvar_web_process (splitter, input, quantum, bands);
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / quanta;
}
} // namespace

int main (int argc, char** argv)
{
    const int quanta = argc > 1 ? std::atoi (argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi (argv[2]) : 5;

    if (quanta < 1 || rounds < 1)
    {
        std::fprintf (stderr, "usage: WebQuantumCost [quanta per round] [rounds]\n");
        return 2;
    }

    // The page's noise: the same generator, so both sides split the same samples.
    std::vector<float> input ((size_t) (numChannels * quantum));
    std::uint32_t state = 1;

    for (auto& sample : input)
    {
        state = state * 1664525u + 1013904223u;
        sample = (float) (state >> 8) / 16777216.0f * 2.0f - 1.0f;
    }

    std::vector<float> bands ((size_t) (numBands * numChannels * quantum));
    auto* splitter = zenvar_web_create (48000.0, numChannels, quantum);

    if (splitter == nullptr)
        return 1;

    std::printf ("lanes %d\n", zenvar_web_get_lane_width (splitter));

    for (const bool ramping : { false, true })
    {
        std::vector<double> figures;
        timeRound (splitter, input.data(), bands.data(), quanta, ramping); // warm-up

        for (int round = 0; round < rounds; ++round)
            figures.push_back (timeRound (splitter, input.data(), bands.data(), quanta, ramping));

        std::sort (figures.begin(), figures.end());
        std::printf ("%s %.1f\n", ramping ? "ramping" : "static", figures[figures.size() / 2]);
    }

    zenvar_web_destroy (splitter);
    return 0;
}
