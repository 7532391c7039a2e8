#pragma once

#include "engine/design/CrossoverFilter.h"
#include "engine/splitter/BandSplitter.h"
#include "engine/splitter/LinearRamp.h"
#include "engine/tree/BandTreeShape.h"

#include <array>

namespace zenvar
{

/** The reference band splitter: what the band splitter computes, with none of the engine's
    shortcuts. Before every sample all nine filters of the band tree's shape (BandTreeShape.h) are
    designed from the ramped crossover frequencies, each with its own tangents, then each filter
    runs its input through the kind-dispatching processSample(), in the shape's order. Slow on
    purpose: BandSplitter and BandTree must match it bit for bit, which the engine's tests check.
    Framework-free, so benchmarks and host-level tests run it too. */
class ReferenceBandSplitter
{
public:
    using Node = BandSplitter::Node;

    ReferenceBandSplitter()
        : ramps { LinearRamp (160.0f), LinearRamp (1000.0f), LinearRamp (5000.0f) }
    {
    }

    void prepare (double sampleRate)
    {
        for (auto& f : filters)
        {
            f.reset();
            f.setSampleRate (static_cast<float> (sampleRate));
        }

        for (auto& ramp : ramps)
            ramp.reset (sampleRate, 0.01);
    }

    void setCrossoverTarget (int index, float frequencyHz) { ramps[static_cast<size_t> (index)].setTargetValue (frequencyHz); }

    template <typename BandSwitches>
    void process (float* const* channels, int numChannels, int numSamples, BandSwitches&& isBandOn)
    {
        const int n = numChannels >= 2 ? 2 : numChannels;
        auto x = Float4 {};

        for (int m = 0; m < numSamples; ++m)
        {
            for (int c = 0; c < n; ++c)
                x.setLane (c, channels[c][m]);

            std::array<Float4, numCrossovers> frequencies;

            for (std::size_t k = 0; k < frequencies.size(); ++k)
                frequencies[k] = Float4::broadcast (ramps[k].getNextValue());

            std::array<Float4, BandSplitter::numNodes> outputs;

            for (int node = 0; node < BandSplitter::numNodes; ++node)
            {
                const auto& shape = bandTreeShape::shapeOf (node);
                auto& filter = filters[static_cast<std::size_t> (node)];
                design (filter, shape.kind, frequencies[static_cast<std::size_t> (shape.crossover)]);
                const auto in = shape.input == bandTreeShape::treeInput ? x : outputs[static_cast<std::size_t> (shape.input)];
                outputs[static_cast<std::size_t> (node)] = filter.processSample (in);
            }

            std::array<Float4, numBands> bands;

            for (std::size_t band = 0; band < bands.size(); ++band)
                bands[band] = outputs[static_cast<std::size_t> (bandTreeShape::bandNodes[band])];

            for (int lane = 0; lane < n; ++lane)
            {
                channels[lane][m] = 0.0f;

                for (int band = 0; band < 4; ++band)
                    if (isBandOn (band))
                        channels[lane][m] += bands[static_cast<size_t> (band)].getLane (lane);
            }
        }
    }

    const CrossoverFilter& getFilter (Node node) const { return filters[static_cast<size_t> (node)]; }
    float getCrossoverFrequency (int index) const { return ramps[static_cast<size_t> (index)].getCurrentValue(); }

private:
    static void design (CrossoverFilter& filter, FilterKind kind, Float4 frequency)
    {
        if (kind == FilterKind::lowPass)
            filter.setLowPass (frequency);
        else if (kind == FilterKind::highPass)
            filter.setHighPass (frequency);
        else
            filter.setAllPass (frequency);
    }

    std::array<CrossoverFilter, BandSplitter::numNodes> filters;
    std::array<LinearRamp, 3> ramps;
};

} // namespace zenvar
