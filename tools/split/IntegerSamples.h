#pragma once

namespace zenvar::split
{

/** Converts `numSamples` floats to the full-scale 32-bit integers that JUCE's writers of integer
    formats (WAV, AIFF, FLAC) take, with exactly the arithmetic of the framework's own conversion
    in AudioFormatWriter::writeFromFloatArrays: at or below -1 the lowest integer, at or above 1 the
    highest, otherwise the sample times the highest integer in double precision, rounded by adding
    1.5 x 2^52 and keeping the low 32 bits. On x86-64 two samples go through each instruction;
    the results are the same bits, NaN included. The band files are therefore the same bytes as
    the framework's conversion writes, without its allocations per call and one sample at a time. */
void convertToIntegerSamples (const float* source, int* destination, int numSamples) noexcept;

} // namespace zenvar::split
