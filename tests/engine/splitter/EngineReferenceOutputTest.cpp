// The engine's output for fixed inputs against what the Linux build gave for them, kept in
// EngineReferenceOutput.txt beside this file: every platform we build for must give the same bits
// (the Windows build runs this under Wine). The other engine tests compare the engine with the
// reference band splitter on one platform; this compares platforms, so a compiler, a maths library or a
// floating-point setting that changes one bit shows here.
//
// Each case is a digest of every output bit. After a deliberate change of the engine's output,
// write the file again on Linux, and commit it:
//     ZENVAR_WRITE_ENGINE_REFERENCE=1 build/tests/engine/ZenvarEngineTests --gtest_filter='EngineReferenceOutput.*'

#include "engine/analysis/AnalysisFeed.h"
#include "engine/splitter/BandSplitter.h"
#include "engine/parameters/CrossoverParameters.h"
#include "engine/vector/LaneWidth.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zenvar::test
{

namespace
{
/** 64-bit FNV-1a over the bit patterns of floats, least significant byte first, and their count. */
class BitDigest
{
public:
    void add (float value)
    {
        const auto bits = bitsOf (value);

        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }

        ++count;
    }

    std::string toString() const
    {
        std::ostringstream text;
        text << std::hex << std::setw (16) << std::setfill ('0') << hash << std::dec << " (" << count << " values)";
        return text.str();
    }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
    long count = 0;
};

/** Noise in -1..1 from a generator defined step by step here (xorshift32, top 24 bits), so that
    every platform and standard library sees the same samples. */
class PortableNoise
{
public:
    explicit PortableNoise (std::uint32_t seed) : state (seed) {}

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (static_cast<std::int32_t> (state >> 8) - (1 << 23)) * 0x1p-23f;
    }

    /** A value in 0..1. */
    float nextUnit() { return next() * 0.5f + 0.5f; }

private:
    std::uint32_t state;
};

//==============================================================================
struct SplitterCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    std::array<bool, 4> bandsOn;
    int blocksBetweenCrossoverMoves; ///< 0: the crossovers stay where they start
};

const SplitterCase splitterCases[] = {
    { "band splitter, 44100 Hz stereo, bands 1 and 3, crossovers moving", 44100.0, 2, { true, false, true, false }, 3 },
    { "band splitter, 48000 Hz mono, band 2, crossovers moving", 48000.0, 1, { false, true, false, false }, 5 },
    { "band splitter, 96000 Hz stereo, all bands, crossovers moving", 96000.0, 2, { true, true, true, true }, 2 },
    { "band splitter, 22050 Hz stereo, band 4, crossovers still", 22050.0, 2, { false, false, false, true }, 0 },
    { "band splitter, 192000 Hz stereo, bands 1 and 4, crossovers moving", 192000.0, 2, { true, false, false, true }, 1 },
};

/** Every output sample of a band splitter fed noise in blocks of varying length, its crossovers
    moved to new places on the square-law scale every few blocks. */
std::string runSplitter (const SplitterCase& c, LaneWidth laneWidth)
{
    constexpr int totalSamples = 1 << 15;
    constexpr int blockLengths[] = { 512, 1, 480, 64, 1024, 17 };

    PortableNoise noise (0x5eed1234u);
    BandSplitter splitter (laneWidth);
    splitter.prepare (c.sampleRate);
    BitDigest digest;
    std::vector<std::vector<float>> block (static_cast<size_t> (c.numChannels));
    std::vector<float*> channels (block.size());

    for (int done = 0, blockIndex = 0; done < totalSamples; ++blockIndex)
    {
        if (c.blocksBetweenCrossoverMoves > 0 && blockIndex % c.blocksBetweenCrossoverMoves == 0)
            for (int crossover = 0; crossover < 3; ++crossover)
                splitter.setCrossoverTarget (crossover, normalisedToFrequency (noise.nextUnit()));

        const auto length = blockLengths[static_cast<size_t> (blockIndex) % std::size (blockLengths)];

        for (size_t channel = 0; channel < block.size(); ++channel)
        {
            block[channel].resize (static_cast<size_t> (length));

            for (auto& sample : block[channel])
                sample = noise.next();

            channels[channel] = block[channel].data();
        }

        splitter.process (channels.data(), c.numChannels, length, [&c] (int band)
                          { return c.bandsOn[static_cast<size_t> (band)]; });

        for (int sample = 0; sample < length; ++sample)
            for (const auto& channel : block)
                digest.add (channel[static_cast<size_t> (sample)]);

        done += length;
    }

    return digest.toString();
}

/** The square-law mapping both ways over a fine grid. */
std::string runCrossoverMapping()
{
    BitDigest digest;

    for (int step = 0; step <= 1 << 16; ++step)
        digest.add (normalisedToFrequency (static_cast<float> (step) * 0x1p-16f));

    for (int row = 0; row < numCrossovers; ++row)
        for (int hz = 0; hz <= 24000; hz += 3)
            digest.add (frequencyToNormalised (static_cast<float> (hz) + 0.25f, row));

    return digest.toString();
}

/** The spectrum frames of a sine in noise, collected in blocks of 300 samples. */
std::string runAnalysisFeed()
{
    PortableNoise noise (77u);
    AnalysisFeed feed;
    BitDigest digest;
    std::array<float, 300> left {}, right {};
    const float* channels[] = { left.data(), right.data() };
    int position = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i, ++position)
        {
            const auto square = (position * 37) % 1024 < 512 ? 0.5f : -0.5f;
            left[i] = square + 0.1f * noise.next();
            right[i] = 0.1f * noise.next();
        }

        feed.pushBlock (channels, 2, static_cast<int> (left.size()));

        if (const auto* spectrum = feed.takeLatestSpectrum())
            for (int bin = 0; bin < AnalysisFeed::numMagnitudes; ++bin)
                digest.add (spectrum[bin].r);
    }

    return digest.toString();
}

/** Every case's name and digest, in a fixed order, with the band splitters on `laneWidth` lanes. */
std::map<std::string, std::string> computeAll (LaneWidth laneWidth)
{
    std::map<std::string, std::string> results;

    for (const auto& c : splitterCases)
        results[c.name] = runSplitter (c, laneWidth);

    results["crossover mapping, both ways"] = runCrossoverMapping();
    results["spectrum frames, square wave in noise"] = runAnalysisFeed();
    return results;
}

//==============================================================================
const std::string referencePath = ZENVAR_ENGINE_REFERENCE_FILE;

/** The file's cases: one per line, "name<TAB>digest"; lines starting with # are comments. */
std::map<std::string, std::string> readReference()
{
    std::map<std::string, std::string> reference;
    std::ifstream file (referencePath);

    for (std::string line; std::getline (file, line);)
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        const auto tab = line.find ('\t');

        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;

        reference[line.substr (0, tab)] = line.substr (tab + 1);
    }

    return reference;
}

void writeReference (const std::map<std::string, std::string>& results)
{
    std::ofstream file (referencePath, std::ios::binary);
    file << "# The engine's output for the fixed inputs of EngineReferenceOutputTest.cpp, as the Linux\n"
            "# build gives it: 64-bit FNV-1a digests of every output bit. Written by that test with\n"
            "# ZENVAR_WRITE_ENGINE_REFERENCE=1 set.\n";

    for (const auto& [name, digest] : results)
        file << name << '\t' << digest << '\n';
}

/** The display spectrum's last bits are those of the system's KISS FFT library. Debian builds it for
    arm64 with GCC's default there, fused multiply-add, which rounds once where x86-64 rounds twice;
    the bands never go through it. Its accuracy is tested on every machine (AnalysisFeedTest). */
bool isComputedByTheSystemFft ([[maybe_unused]] const std::string& caseName)
{
#if defined(__aarch64__)
    return caseName.rfind ("spectrum", 0) == 0;
#else
    return false;
#endif
}

} // namespace

TEST (EngineReferenceOutput, EveryCaseGivesTheBitsTheLinuxBuildGave)
{
    if (std::getenv ("ZENVAR_WRITE_ENGINE_REFERENCE") != nullptr)
    {
        writeReference (computeAll (LaneWidth::four));
        GTEST_SKIP() << "wrote " << referencePath;
    }

    const auto reference = readReference();
    ASSERT_FALSE (reference.empty()) << "no reference output in " << referencePath;

    // Both engine paths the processor may take here (eight lanes only where it has AVX) must
    // give the reference's bits.
    std::vector<LaneWidth> laneWidths { LaneWidth::four };

    if (getWidestLaneWidth() == LaneWidth::eight)
        laneWidths.push_back (LaneWidth::eight);

    for (const auto laneWidth : laneWidths)
    {
        SCOPED_TRACE (::testing::Message() << static_cast<int> (laneWidth) << " lanes");
        const auto results = computeAll (laneWidth);
        EXPECT_EQ (reference.size(), results.size()) << "the file and the test list different cases: write the file again";

        for (const auto& [name, digest] : results)
        {
            SCOPED_TRACE (name);
            const auto expected = reference.find (name);
            ASSERT_NE (expected, reference.end()) << "case missing from " << referencePath;

            if (isComputedByTheSystemFft (name))
                continue;

            EXPECT_EQ (digest, expected->second);
        }
    }
}

} // namespace zenvar::test
