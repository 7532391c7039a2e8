#pragma once

#include "tools/split/SplitEngine.h"

#include <array>
#include <vector>

namespace zenvar::split
{

/** The magnitude responses of the four bands and of their sum, on a logarithmic frequency grid
    from 20 Hz to 20 kHz. */
struct BandResponses
{
    double sampleRate = 0.0;
    std::array<float, numCrossovers> crossoversHz {};
    std::vector<double> frequenciesHz;
    std::array<std::vector<double>, SplitEngine::numBands> bandDecibels;
    std::vector<double> sumDecibels;
};

/** Measures the band responses through the plug-in's engine: an impulse is split into the four
    bands, and the spectrum of each band is its response. The sum is the spectrum of the four
    bands added, phases included. [main thread] */
class ResponseMeasurement
{
public:
    /** Lowest and highest frequency of the grid, in Hz: the whole range a crossover can take. */
    static constexpr double lowestHz = minimumCrossoverHz;
    static constexpr double highestHz = maximumCrossoverHz;

    /** Measures through `engine`, whose crossovers must already be applied, at `numPoints`
        frequencies. The impulse response is taken over at least one second, so even a 20 Hz
        crossover is resolved. */
    static BandResponses measure (SplitEngine& engine, int numPoints = 600);
};

} // namespace zenvar::split
