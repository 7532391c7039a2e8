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

/** AVX2 as well: eight-lane integer arithmetic. */
bool processorHasAvx2() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return processorHasAvx() && __get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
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
    if (processorHasAvx2())
        return DesignLanes::eightWithIntegers;
#endif

    return DesignLanes::eight;
}

} // namespace zenvar
