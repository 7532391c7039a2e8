// The conversion of band signals to integer samples against the framework's own: the same 32-bit
// integers for every kind of value a band can hold, so the band files hold the same bytes.

#include "tools/split/IntegerSamples.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace zenvar::split;

namespace
{
float floatFromBits (std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Values at every edge of the conversion, then seeded noise over the whole range and beyond. */
std::vector<float> makeSamples()
{
    const auto infinity = std::numeric_limits<float>::infinity();
    std::vector<float> samples {
        0.0f, -0.0f, 1.0f, -1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 2.0f),
        std::nextafter (-1.0f, -2.0f), 0.5f, -0.5f, 1.0e-45f, -1.0e-45f, 1.17e-38f, 4.6566e-10f, -4.6566e-10f,
        2.3283064e-10f, 6.9849193e-10f, 1.0e30f, -1.0e30f, infinity, -infinity,
        std::numeric_limits<float>::quiet_NaN(), floatFromBits (0x7fc00001u), floatFromBits (0x7fc00007u),
        floatFromBits (0xffc00005u), floatFromBits (0x7f800001u), 3.0f, -2.0f,
    };

    juce::Random random (2026);

    for (int i = 0; i < 100000; ++i)
        samples.push_back ((i % 7 == 0 ? 2.4f : 2.0f) * (random.nextFloat() - 0.5f));

    // An odd length reaches the one-at-a-time tail after the paired lanes.
    samples.push_back (0.25f);
    return samples;
}

/** An integer format's writer that keeps the integers the framework hands it. */
class RecordingWriter : public juce::AudioFormatWriter
{
public:
    RecordingWriter() : juce::AudioFormatWriter (nullptr, "recording", 44100.0, 1, 32) {}

    bool write (const int** samples, int numSamples) override
    {
        received.insert (received.end(), samples[0], samples[0] + numSamples);
        return true;
    }

    std::vector<int> received;
};
} // namespace

TEST (ZenvarSplitIntegerSamples, ConvertedSamplesAreTheIntegersTheFrameworkWrites)
{
    const auto samples = makeSamples();

    RecordingWriter framework;
    ASSERT_FALSE (framework.isFloatingPoint());
    const float* channels[] = { samples.data(), nullptr };
    ASSERT_TRUE (framework.writeFromFloatArrays (channels, 1, (int) samples.size()));

    std::vector<int> ours (samples.size());
    convertToIntegerSamples (samples.data(), ours.data(), (int) samples.size());

    ASSERT_EQ (framework.received.size(), ours.size());

    for (size_t n = 0; n < ours.size(); ++n)
        ASSERT_EQ (ours[n], framework.received[n]) << "sample " << n << ": " << samples[n];
}
