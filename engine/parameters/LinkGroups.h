#pragma once

namespace zenvar
{

/** Instances share their crossovers within link groups 0 to numLinkGroups - 1. The first instance
    in a process creates them all, and the editor offers one selector for each. */
constexpr int numLinkGroups = 8;

} // namespace zenvar
