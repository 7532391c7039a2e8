#pragma once

#include "tools/split/Host.h"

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
    std::array<std::vector<double>, Host::numBands> bandDecibels;
    std::vector<double> sumDecibels;
};

/** Measures the band responses through the plug-in: an impulse runs through the four hosted
    instances, and the spectrum of each instance's output is its band's response. The sum is the
    spectrum of the four outputs added, phases included. [main thread] */
class ResponseMeasurement
{
public:
    /** Lowest and highest frequency of the grid, in Hz: the whole range a crossover can take. */
    static constexpr double lowestHz = minimumCrossoverHz;
    static constexpr double highestHz = maximumCrossoverHz;

    /** Measures through `host`, whose crossovers must already be applied, at `numPoints`
        frequencies. The impulse response is taken over at least one second, so even a 20 Hz
        crossover is resolved. */
    static BandResponses measure (Host& host, int numPoints = 600);
};

} // namespace zenvar::split
