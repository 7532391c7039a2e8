#include "web/engine/WebSplitter.h"

#include "engine/parameters/CrossoverParameters.h"
#include "engine/splitter/BandSplitter.h"
#include "engine/vector/ExactlyEqual.h"

#include <array>
#include <cmath>
#include <new>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define ZENVAR_WEB_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define ZENVAR_WEB_EXPORT
#endif

struct ZenvarWebSplitter
{
    ZenvarWebSplitter (double rate, int channels, int blockSize) noexcept
        : sampleRate (rate), numChannels (channels), maxBlockSize (blockSize)
    {
        for (int index = 0; index < zenvar::numCrossovers; ++index)
            lastNormalised[(size_t) index] = zenvar::frequencyToNormalised (zenvar::parameterTable[(size_t) index].defaultValue, index);

        splitter.prepare (sampleRate);
    }

    zenvar::BandSplitter splitter;
    double sampleRate;
    int numChannels;
    int maxBlockSize;

    /** The crossover parameters' normalised values as last passed on, starting at their defaults:
        like the plug-in, only a value that differs from these reaches the splitter. */
    std::array<float, zenvar::numCrossovers> lastNormalised {};
};

extern "C" {

ZENVAR_WEB_EXPORT ZenvarWebSplitter* zenvar_web_create (double sampleRate, int numChannels, int maxBlockSize)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || numChannels < 1 || numChannels > 2 || maxBlockSize < 1)
        return nullptr;

    return new (std::nothrow) ZenvarWebSplitter (sampleRate, numChannels, maxBlockSize);
}

ZENVAR_WEB_EXPORT void zenvar_web_destroy (ZenvarWebSplitter* web)
{
    delete web;
}

ZENVAR_WEB_EXPORT void zenvar_web_set_crossovers (ZenvarWebSplitter* web, float crossover1Hz, float crossover2Hz, float crossover3Hz)
{
    const std::array<float, zenvar::numCrossovers> hz { crossover1Hz, crossover2Hz, crossover3Hz };

    for (int index = 0; index < zenvar::numCrossovers; ++index)
    {
        // Through the parameter's normalised value, as a host's value reaches the plug-in, so the
        // frequency in use is the one a plug-in instance set to `hz` would use.
        const auto normalised = zenvar::frequencyToNormalised (hz[(size_t) index], index);
        auto& last = web->lastNormalised[(size_t) index];

        if (zenvar::exactlyEqual (normalised, last))
            continue;

        last = normalised;
        web->splitter.setCrossoverTarget (index, zenvar::normalisedToFrequency (normalised));
    }
}

ZENVAR_WEB_EXPORT void zenvar_web_reset (ZenvarWebSplitter* web)
{
    web->splitter.prepare (web->sampleRate);
}

ZENVAR_WEB_EXPORT int zenvar_web_process (ZenvarWebSplitter* web, const float* input, int numSamples, float* bands)
{
    if (numSamples < 1 || numSamples > web->maxBlockSize)
        return -1;

    const auto stride = (size_t) web->maxBlockSize;
    const auto channels = (size_t) web->numChannels;
    std::array<const float*, 2> inputPlanes {};
    std::array<std::array<float*, 2>, zenvar::numBands> bandPlanes {};
    zenvar::BandSplitter::BandOutputs outputs {};

    for (size_t channel = 0; channel < channels; ++channel)
        inputPlanes[channel] = input + channel * stride;

    for (size_t band = 0; band < bandPlanes.size(); ++band)
    {
        for (size_t channel = 0; channel < channels; ++channel)
            bandPlanes[band][channel] = bands + (band * channels + channel) * stride;

        outputs[band] = bandPlanes[band].data();
    }

    web->splitter.writeBands (inputPlanes.data(), web->numChannels, numSamples, outputs);

    // As the plug-in does after such a block: filters that a NaN or an infinity reached would
    // spoil every later block, so they start afresh.
    if (! web->splitter.hasFiniteState())
        web->splitter.prepare (web->sampleRate);

    return 0;
}

ZENVAR_WEB_EXPORT float zenvar_web_get_crossover (const ZenvarWebSplitter* web, int index)
{
    return index >= 0 && index < zenvar::numCrossovers ? web->splitter.getCrossoverTarget (index) : 0.0f;
}

ZENVAR_WEB_EXPORT int zenvar_web_get_lane_width (const ZenvarWebSplitter* web)
{
    return static_cast<int> (web->splitter.getLaneWidth());
}

} // extern "C"
