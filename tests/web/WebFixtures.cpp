/* Writes what the WebAssembly engine is compared with (scripts/test-web.sh): for each case, an input
   signal and the four bands the native engine splits it into, as raw float32 files, and a manifest
   (cases.json) telling tests/web/compare-bands.js how to run the same case in the browser module.

   The bands come from BandSplitter driven as the plug-in drives it (its crossover parameters'
   mapping, its fresh start after a non-finite block), written here against the engine directly
   rather than through web/engine/WebSplitter.cpp, so that the comparison covers that interface
   too.

   Usage: zenvar-web-fixtures <output folder> */

#include "engine/parameters/CrossoverParameters.h"
#include "engine/splitter/BandSplitter.h"
#include "engine/vector/ExactlyEqual.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Crossovers = std::array<float, zenvar::numCrossovers>;

/** Crossovers `hz` set before block `block`. */
struct Change
{
    int block;
    Crossovers hz;
};

struct Case
{
    const char* name;
    double sampleRate;
    int numChannels;
    int numSamples;
    std::vector<int> blockSizes; // used in turn, over and over
    Crossovers initialHz;        // in place from the first sample, as after a prepare
    std::vector<Change> changes; // ramps mid-signal
    int nanAt = -1;              // a NaN in the input at this sample (channel 0), or none
};

/** The cases: both channel counts, three rates, block sizes below, at and above the splitter's run
    length (256) and odd, crossovers at the ends of their range and out of order, ramps started
    in the middle of others, a NaN, and a silent tail in which some cases' bands decay into
    subnormal numbers (the plug-in flushes those to zero; here, as in WebAssembly, they stay). */
std::vector<Case> makeCases()
{
    const auto defaults = zenvar::getDefaultCrossoversHz();

    return {
        { "mono-44100-static", 44100.0, 1, 24000, { 37 }, { 97.5f, 1234.5f, 8765.4f }, {} },
        { "stereo-48000-static-extremes", 48000.0, 2, 24000, { 61, 256, 1, 300 }, { 20.0f, 640.0f, 20000.0f }, {} },
        { "stereo-96000-ramps", 96000.0, 2, 48000, { 509, 3, 128 }, defaults,
          { { 5, { 300.0f, 2500.0f, 12000.0f } }, { 7, { 40.0f, 2500.0f, 19000.0f } }, { 30, { 5000.0f, 1000.0f, 160.0f } } } },
        { "mono-44100-ramps", 44100.0, 1, 24000, { 64, 17 }, { 250.0f, 3000.0f, 9000.0f },
          { { 3, { 251.0f, 3000.0f, 9000.0f } }, { 4, { 20000.0f, 20.0f, 9000.0001f } }, { 40, { 1000.0f, 1000.0f, 1000.0f } },
            { 41, { 20.0f, 20000.0f, 20000.0f } } } },
        { "stereo-44100-nan-during-ramp", 44100.0, 2, 24000, { 100 }, defaults,
          { { 10, { 500.0f, 4000.0f, 15000.0f } } }, 1234 },
    };
}

/** Noise, a rising sine and a loud burst on each channel (the channels differ), then silence. */
std::vector<float> makeInput (const Case& c)
{
    std::vector<float> input ((size_t) (c.numChannels * c.numSamples), 0.0f);
    std::uint32_t seed = 0x2545f491u;
    const auto soundingLength = c.numSamples * 3 / 4;

    for (int channel = 0; channel < c.numChannels; ++channel)
    {
        double phase = 0.0;

        for (int n = 0; n < soundingLength; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
            const auto frequency = 30.0 + 18000.0 * n / soundingLength;
            phase += 2.0 * 3.141592653589793 * frequency / c.sampleRate * (channel == 0 ? 1.0 : 0.7);
            const auto burst = n > soundingLength / 2 && n < soundingLength / 2 + 500 ? 4.0f : 1.0f;
            input[(size_t) (channel * c.numSamples + n)] = burst * (0.3f * noise + 0.5f * (float) std::sin (phase));
        }
    }

    if (c.nanAt >= 0)
        input[(size_t) c.nanAt] = std::numeric_limits<float>::quiet_NaN();

    return input;
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** Splits the case's input with the native engine; returns the bands (band, then channel, then
    sample) and writes the crossover targets after the initial setting into `initialTargets`. */
std::vector<float> splitNatively (const Case& c, const std::vector<float>& input, Crossovers& initialTargets)
{
    zenvar::BandSplitter splitter; // the widest lanes this processor has, as in the plug-in
    Crossovers lastNormalised {};

    for (int index = 0; index < zenvar::numCrossovers; ++index)
        lastNormalised[(size_t) index] = zenvar::frequencyToNormalised (zenvar::parameterTable[(size_t) index].defaultValue, index);

    // As the plug-in's audio callback passes on its crossover parameters: through the normalised
    // value, and only one that changed.
    const auto setCrossovers = [&] (const Crossovers& hz)
    {
        for (int index = 0; index < zenvar::numCrossovers; ++index)
        {
            const auto normalised = zenvar::frequencyToNormalised (hz[(size_t) index], index);

            if (! zenvar::exactlyEqual (normalised, lastNormalised[(size_t) index]))
            {
                lastNormalised[(size_t) index] = normalised;
                splitter.setCrossoverTarget (index, zenvar::normalisedToFrequency (normalised));
            }
        }
    };

    setCrossovers (c.initialHz);
    splitter.prepare (c.sampleRate);

    for (int index = 0; index < zenvar::numCrossovers; ++index)
        initialTargets[(size_t) index] = splitter.getCrossoverTarget (index);

    std::vector<float> bands ((size_t) (zenvar::numBands * c.numChannels * c.numSamples));
    int block = 0;

    for (int start = 0; start < c.numSamples; ++block)
    {
        for (const auto& change : c.changes)
            if (change.block == block)
                setCrossovers (change.hz);

        const auto length = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], c.numSamples - start);
        std::array<const float*, 2> in {};
        std::array<std::array<float*, 2>, zenvar::numBands> out {};
        zenvar::BandSplitter::BandOutputs outputs {};

        for (int channel = 0; channel < c.numChannels; ++channel)
            in[(size_t) channel] = input.data() + channel * c.numSamples + start;

        for (int band = 0; band < zenvar::numBands; ++band)
        {
            for (int channel = 0; channel < c.numChannels; ++channel)
                out[(size_t) band][(size_t) channel] = bands.data() + (band * c.numChannels + channel) * c.numSamples + start;

            outputs[(size_t) band] = out[(size_t) band].data();
        }

        splitter.writeBands (in.data(), c.numChannels, length, outputs);

        if (! splitter.hasFiniteState())
            splitter.prepare (c.sampleRate);

        start += length;
    }

    return bands;
}

bool writeFloats (const std::string& path, const std::vector<float>& values)
{
    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (values.data()), (std::streamsize) (values.size() * sizeof (float)));
    return file.good();
}

std::string toJson (const std::vector<int>& values)
{
    std::string text = "[";

    for (size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string (values[i]);

    return text + "]";
}

std::string toJson (const Crossovers& hz)
{
    char text[128];
    std::snprintf (text, sizeof text, "[%.9g, %.9g, %.9g]", (double) hz[0], (double) hz[1], (double) hz[2]);
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zenvar-web-fixtures <output folder>\n");
        return 2;
    }

    const std::string folder = argv[1];
    std::string manifest = "[\n";
    const auto cases = makeCases();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto input = makeInput (c);
        Crossovers initialTargets {};
        const auto bands = splitNatively (c, input, initialTargets);

        if (! writeFloats (folder + "/" + c.name + ".input.f32", input) || ! writeFloats (folder + "/" + c.name + ".bands.f32", bands))
        {
            std::fprintf (stderr, "zenvar-web-fixtures: cannot write into %s\n", folder.c_str());
            return 1;
        }

        std::string changes = "[";

        for (size_t k = 0; k < c.changes.size(); ++k)
            changes += std::string (k > 0 ? ", " : "") + "{ \"block\": " + std::to_string (c.changes[k].block) + ", \"hz\": " + toJson (c.changes[k].hz) + " }";

        // The targets as bits: the browser module must arrive at the very same floats.
        const std::vector<int> targetBits { (int) bitsOf (initialTargets[0]), (int) bitsOf (initialTargets[1]), (int) bitsOf (initialTargets[2]) };

        manifest += "  { \"name\": \"" + std::string (c.name) + "\", \"sampleRate\": " + std::to_string (c.sampleRate)
                  + ", \"numChannels\": " + std::to_string (c.numChannels) + ", \"numSamples\": " + std::to_string (c.numSamples)
                  + ", \"blockSizes\": " + toJson (c.blockSizes) + ", \"initialHz\": " + toJson (c.initialHz)
                  + ", \"initialTargetBits\": " + toJson (targetBits) + ", \"changes\": " + changes + "] }"
                  + (i + 1 < cases.size() ? ",\n" : "\n");
    }

    std::ofstream (folder + "/cases.json") << manifest << "]\n";
    // On x86-64 with AVX the native tree runs eight lanes where WebAssembly runs four: the bands
    // must not differ for that either.
    std::printf ("zenvar-web-fixtures: %zu cases in %s (native filter tree: %d lanes)\n", cases.size(), folder.c_str(),
                 static_cast<int> (zenvar::getWidestLaneWidth()));
    return 0;
}
