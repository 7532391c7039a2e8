#pragma once

#include <cmath>

namespace zenvar
{

/** The editor's zoom factors. The processor keeps the factor (`editorScale`) and saves it with its
    state; the zoom button switches between these two. Any other factor comes from a loaded state. */
constexpr float unzoomedFactor = 1.0f;
constexpr float zoomedInFactor = 1.5f;

/** The largest factor the editor shows: a larger one would ask for a window beyond any screen. */
constexpr float maximumZoomFactor = 4.0f;

/** The factor the editor shows for a stored one, and the one a loaded state keeps: NaN,
    infinities and factors below 1 count as 1, factors above `maximumZoomFactor` as that maximum.
    [any thread] */
inline float limitZoomFactor (float storedZoomFactor) noexcept
{
    if (! std::isfinite (storedZoomFactor) || storedZoomFactor < unzoomedFactor)
        return unzoomedFactor;

    return std::fmin (storedZoomFactor, maximumZoomFactor);
}

} // namespace zenvar
