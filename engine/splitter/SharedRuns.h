#pragma once

#include "engine/tree/BandTree.h"
#include "engine/splitter/LinearRamp.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zenvar
{

/** What a run of a BandSplitter's tree depends on, besides its input frames, and what the run
    leaves behind: the filters' state, the crossovers' designs and ramps, and the run it was asked
    for. Two splitters in equal states (compared bit for bit) given equal frames produce equal
    bands and equal states after. */
struct SplitterState
{
    BandTree::PackedSections sections;
    std::array<ButterworthDesign, numCrossovers> designs;
    std::array<LinearRamp, numCrossovers> ramps;
    float sampleRate;
    std::int32_t designsAreCurrent;
    std::int32_t laneWidth;
    std::int32_t requestedLength;
    std::int32_t unused; // keeps the struct free of padding, so that it compares as bytes

    bool isSameAs (const SplitterState& other) const noexcept;
    std::uint64_t fingerprint() const noexcept;
};

//==============================================================================
/** Runs of the band tree that splitters in one process offer each other.

    Linked instances on copies of one track (four instances splitting one source) feed their
    splitters the same frames, ramp the same crossovers and so hold the same state sample for
    sample: each would compute the very same bands. The first to reach a run offers its result
    here; the others find it, take the bands and the state after it, and skip the tree. A run is
    taken only when the state before it and every input frame are bit for bit those it was
    computed from, so taking one gives exactly the bands computing it would.

    Thread protocol, without locks or waiting: each slot has a count of its users, -1 while a
    writer fills it. A reader enters with a compare-and-swap from n >= 0 to n + 1 (acquire) and
    leaves with a decrement (release); a writer enters only an idle slot, from 0 to -1 (acquire),
    and, once the run is in it, becomes its reader by storing 1 (release). So a slot's contents are
    written only while nobody reads them, and a reader sees them whole. A busy slot is skipped: a
    writer then computes into its own buffers and offers nothing, and a lookup misses and the
    splitter computes the run itself. The fingerprints (relaxed, kept apart from the slots) only
    spare lookups the compare-and-swap on slots that cannot match.

    The slots take about 360 kB, aligned to cache lines: keep the object on the heap.
*/
class SharedRuns
{
public:
    /** Slots for the runs of one block of 8192 samples (or of several instances' smaller
        blocks) to wait for the instances that follow. */
    static constexpr int numSlots = 32;
    static constexpr int maxRunLength = 256;

    SharedRuns() = default;
    SharedRuns (const SharedRuns&) = delete;
    SharedRuns& operator= (const SharedRuns&) = delete;

    /** What identifies a run in a lookup: its state before and its first frame, hashed. */
    static std::uint64_t fingerprintOf (const SplitterState& before, const StereoFrame* input) noexcept;

    /** Looks for the run that started from `before` with `input` (at least as many frames as
        the run took: before.requestedLength). When there is one, copies its bands into `bands`,
        its state after it into `after` and returns its length; otherwise returns 0.
        [any thread; never waits] */
    int take (std::uint64_t fingerprint, const SplitterState& before, const StereoFrame* input, BandFrame* bands, SplitterState& after) noexcept;

    //==============================================================================
    /** A slot held by one writer, from claim() to release(), and afterwards a note of the run
        it published there, for wasTaken(). */
    class Lease
    {
    public:
        bool isHeld() const noexcept { return isHolding; }

    private:
        friend class SharedRuns;
        int slot = -1;
        std::uint32_t claim = 0;
        bool isHolding = false;
    };

    /** Claims the oldest idle slot for a run about to be computed and returns where its bands go,
        or null (and holds nothing) when the slots to try are busy. [any thread; never waits] */
    BandFrame* claim (Lease& lease) noexcept;

    /** Makes the run computed into the claimed slot's bands, `length` frames that went from
        `before` to `after` with these input frames, available to lookups. The writer keeps
        reading the bands until release(). */
    void publish (const Lease& lease, std::uint64_t fingerprint, const SplitterState& before, const SplitterState& after,
                  const StereoFrame* input, int length) noexcept;

    /** Lets go of the slot (published or not: an unpublished one holds no run). */
    void release (Lease& lease) noexcept;

    /** Whether a lookup has taken the run last published under `lease` (false once its slot has
        gone to another run). A hint for writers whose runs nobody takes, read without ordering.
        [any thread] */
    bool wasTaken (const Lease& lease) const noexcept;

private:
    struct alignas (64) Slot
    {
        std::atomic<std::int32_t> users { 0 };

        /** How often the slot was claimed (upper half) and how often its run was taken since
            (lower half). */
        std::atomic<std::uint64_t> claimsAndTakes { 0 };

        SplitterState before;
        SplitterState after;
        int length = 0;
        std::array<StereoFrame, maxRunLength> input {};
        std::array<BandFrame, maxRunLength> bands {};
    };

    /** Each slot's fingerprint, 0 while it holds no run: side by side, so that a lookup reads a
        few cache lines rather than one per slot. */
    alignas (64) std::array<std::atomic<std::uint64_t>, numSlots> fingerprints {};
    std::array<Slot, numSlots> slots;
    std::atomic<std::uint32_t> nextSlot { 0 };
};

} // namespace zenvar
