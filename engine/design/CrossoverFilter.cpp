/*
 * Sets a crossover filter's kind and designs the two-section cascades that kind runs. The low-pass
 * designs only the low sections, the high-pass only the high sections, and the all-pass both.
 * `reset` and `setSampleRate` always act on all four sections, whatever the kind.
 */
#include "CrossoverFilter.h"

namespace zenvar
{

void CrossoverFilter::setLowPass (Float4 cutoffHz) noexcept
{
    kind = FilterKind::lowPass;
    // Both sections get the same design, which makes the cascade of two identical Butterworth
    // sections.
    lowSections[0].designLowPass (cutoffHz);
    lowSections[1].designLowPass (cutoffHz);
}

void CrossoverFilter::setHighPass (Float4 cutoffHz) noexcept
{
    kind = FilterKind::highPass;
    highSections[0].designHighPass (cutoffHz);
    highSections[1].designHighPass (cutoffHz);
}

void CrossoverFilter::setAllPass (Float4 cutoffHz) noexcept
{
    kind = FilterKind::allPass;
    lowSections[0].designLowPass (cutoffHz);
    lowSections[1].designLowPass (cutoffHz);
    highSections[0].designHighPass (cutoffHz);
    highSections[1].designHighPass (cutoffHz);
}

void CrossoverFilter::reset() noexcept
{
    // All four sections are cleared, including ones the current kind does not run.
    for (auto& section : lowSections)
        section.reset();

    for (auto& section : highSections)
        section.reset();
}

void CrossoverFilter::setSampleRate (float sampleRateHz) noexcept
{
    for (auto& section : lowSections)
        section.setSampleRate (sampleRateHz);

    for (auto& section : highSections)
        section.setSampleRate (sampleRateHz);
}

} // namespace zenvar
