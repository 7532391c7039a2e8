/*
 * Computes designs through DesignArithmetic and installs them. compute keeps both gains with the
 * cutoff for sharing. designLowPass and designHighPass design at the section's stored rate and
 * keep their own flavour's gain and middle tap, as applyLowPass and applyHighPass do.
 */
#include "FilterSection.h"

namespace zenvar
{

ButterworthDesign ButterworthDesign::compute (Float4 cutoffHz, Float4 sampleRateHz) noexcept
{
    // The rate here comes from the caller, lane by lane, not from a section.
    const auto coefficients = DesignArithmetic::design (cutoffHz, sampleRateHz);
    return { cutoffHz, coefficients.feedback1, coefficients.feedback2, coefficients.lowPassGain, coefficients.highPassGain };
}

void FilterSection::designLowPass (Float4 cutoffHz) noexcept
{
    cutoff = cutoffHz;
    const auto coefficients = DesignArithmetic::design (cutoff, sampleRate);
    feedback1 = coefficients.feedback1;
    feedback2 = coefficients.feedback2;
    gain = coefficients.lowPassGain;
    middleTap = Float4::broadcast (2.0f);
}

void FilterSection::designHighPass (Float4 cutoffHz) noexcept
{
    cutoff = cutoffHz;
    const auto coefficients = DesignArithmetic::design (cutoff, sampleRate);
    feedback1 = coefficients.feedback1;
    feedback2 = coefficients.feedback2;
    gain = coefficients.highPassGain;
    middleTap = Float4::broadcast (-2.0f);
}

} // namespace zenvar
