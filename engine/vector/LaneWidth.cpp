#include "LaneWidth.h"

#include "engine/vector/Float8.h"

#if ZENVAR_HAS_AVX_LANES
#include <cpuid.h>
#endif

namespace zenvar
{

namespace
{
#if ZENVAR_HAS_AVX_LANES
/** AVX in the processor, and the operating system saving the upper halves of its registers. */
bool processorHasAvx() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
        return false;

    unsigned int enabledStateLow = 0, enabledStateHigh = 0;
    __asm__ ("xgetbv" : "=a"(enabledStateLow), "=d"(enabledStateHigh) : "c"(0));
    return (enabledStateLow & 6u) == 6u;
}

/** The extended features (leaf 7) of a processor with AVX, or none. */
unsigned int extendedFeatures() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return processorHasAvx() && __get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) != 0 ? ebx : 0u;
}

/** AVX2 as well: eight-lane integer arithmetic. */
bool processorHasAvx2() noexcept
{
    return (extendedFeatures() & bit_AVX2) != 0;
}

/** AVX-512 Foundation, and the operating system saving the mask and upper register state. */
bool processorHasAvx512() noexcept
{
    if ((extendedFeatures() & bit_AVX512F) == 0)
        return false;

    unsigned int enabledStateLow = 0, enabledStateHigh = 0;
    __asm__ ("xgetbv" : "=a"(enabledStateLow), "=d"(enabledStateHigh) : "c"(0));
    return (enabledStateLow & 0xe6u) == 0xe6u;
}
#endif
} // namespace

LaneWidth getWidestLaneWidth() noexcept
{
#if ZENVAR_HAS_AVX_LANES
    return processorHasAvx() ? LaneWidth::eight : LaneWidth::four;
#else
    return LaneWidth::four;
#endif
}

LaneWidth getUsableLaneWidth (LaneWidth requested) noexcept
{
    return requested == LaneWidth::eight ? getWidestLaneWidth() : LaneWidth::four;
}

DesignLanes getDesignLanes (LaneWidth treeLaneWidth) noexcept
{
    if (getUsableLaneWidth (treeLaneWidth) == LaneWidth::four)
        return DesignLanes::four;

#if ZENVAR_HAS_AVX_LANES
    if (processorHasAvx512())
        return DesignLanes::sixteen;

    if (processorHasAvx2())
        return DesignLanes::eightWithIntegers;
#endif

    return DesignLanes::eight;
}

} // namespace zenvar
