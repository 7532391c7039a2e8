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

} // namespace zenvar
