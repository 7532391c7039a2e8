/*
 * Defines Float4's out-of-line tangent by handing each call to DesignArithmetic::tangent.
 */
#include "Float4.h"

#include "engine/design/DesignArithmetic.h"

namespace zenvar
{

Float4 tangent (Float4 w) noexcept
{
    return DesignArithmetic::tangent (w);
}

} // namespace zenvar
