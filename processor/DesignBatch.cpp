#include "DesignBatch.h"

#include <cstring>

namespace zenvar
{

namespace
{
template <typename Array>
Float4 loadFour (const Array& values, std::size_t index) noexcept
{
    Float4 four;
    std::memcpy (&four, values.data() + index, sizeof (four));
    return four;
}

template <typename Array>
void storeFour (Array& values, std::size_t index, Float4 four) noexcept
{
    std::memcpy (values.data() + index, &four, sizeof (four));
}
} // namespace

void DesignBatch::design (float sampleRateHz) noexcept
{
    // The lanes past the last design get a real cutoff, so that they compute nothing strange;
    // their designs are never read.
    const auto used = indexOf (numCrossovers, 0);

    for (auto i = used; i % 4 != 0; ++i)
        cutoff[i] = cutoff[used - 1];

    const auto rate = Float4::broadcast (sampleRateHz);

    for (std::size_t i = 0; i < used; i += 4)
    {
        const auto designs = ButterworthDesign::compute (loadFour (cutoff, i), rate);
        storeFour (feedback1, i, designs.feedback1);
        storeFour (feedback2, i, designs.feedback2);
        storeFour (lowPassGain, i, designs.lowPassGain);
        storeFour (highPassGain, i, designs.highPassGain);
    }
}

} // namespace zenvar
