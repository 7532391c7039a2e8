/*
 * Defines tangent for Float4 by passing its argument to DesignArithmetic::tangent.
 */
#include "Float4.h"

#include "processor/DesignArithmetic.h"

namespace zenvar
{

Float4 tangent (Float4 w) noexcept
{
    return DesignArithmetic::tangent (w);
}

} // namespace zenvar
