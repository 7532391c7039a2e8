#include "SharedRuns.h"

#include <cstring>
#include <type_traits>

namespace zenvar
{

static_assert (std::is_trivially_copyable_v<SplitterState>);
static_assert (sizeof (SplitterState) == sizeof (BandTree::PackedSections) + sizeof (std::array<ButterworthDesign, numCrossovers>)
                                             + sizeof (std::array<LinearRamp, numCrossovers>) + 5 * 4,
               "a state must have no padding: states compare as bytes");
static_assert (sizeof (SplitterState) % sizeof (std::uint64_t) == 0);

bool SplitterState::isSameAs (const SplitterState& other) const noexcept
{
    return std::memcmp (this, &other, sizeof (SplitterState)) == 0;
}

std::uint64_t SplitterState::fingerprint() const noexcept
{
    // A multiply-rotate hash over the state's words: cheap beside a run, and a changed bit
    // anywhere changes it.
    std::uint64_t hash = 0x9e3779b97f4a7c15u;
    const auto* bytes = reinterpret_cast<const unsigned char*> (this);

    for (std::size_t offset = 0; offset < sizeof (SplitterState); offset += sizeof (std::uint64_t))
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + offset, sizeof (word));
        hash = (hash ^ word) * 0xff51afd7ed558ccdu;
        hash ^= hash >> 29;
    }

    return hash;
}

std::uint64_t SharedRuns::fingerprintOf (const SplitterState& before, const StereoFrame* input) noexcept
{
    // The first frame too: instances on different tracks often hold equal states (silence after
    // a reset) but rarely see equal frames, and then no lookup needs to enter a slot.
    std::uint64_t frame;
    std::memcpy (&frame, input[0].channels.data(), sizeof (frame));
    const auto hash = (before.fingerprint() ^ frame) * 0xc4ceb9fe1a85ec53u;

    // Zero marks a slot that holds no run.
    return hash == 0 ? 1 : hash;
}

int SharedRuns::take (const SplitterState& before, const StereoFrame* input, BandFrame* bands, SplitterState& after) noexcept
{
    const auto fingerprint = fingerprintOf (before, input);

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (fingerprints[i].load (std::memory_order_relaxed) != fingerprint)
            continue;

        auto& slot = slots[i];
        auto users = slot.users.load (std::memory_order_relaxed);

        do
        {
            if (users < 0)
                break;
        } while (! slot.users.compare_exchange_weak (users, users + 1, std::memory_order_acquire, std::memory_order_relaxed));

        if (users < 0)
            continue;

        // Inside the slot: nobody writes it until we leave.
        const auto length = slot.length;
        const auto matches = fingerprints[i].load (std::memory_order_relaxed) == fingerprint && slot.before.isSameAs (before)
                             && length > 0 && length <= before.requestedLength
                             && std::memcmp (slot.input.data(), input, sizeof (StereoFrame) * static_cast<std::size_t> (length)) == 0;

        if (matches)
        {
            std::memcpy (bands, slot.bands.data(), sizeof (BandFrame) * static_cast<std::size_t> (length));
            after = slot.after;
        }

        slot.users.fetch_sub (1, std::memory_order_release);

        if (matches)
            return length;
    }

    return 0;
}

void SharedRuns::offer (const SplitterState& before, const SplitterState& after, const StereoFrame* input, const BandFrame* bands, int length) noexcept
{
    if (length <= 0 || length > maxRunLength)
        return;

    // The slots are filled in turn, so the oldest run makes way; a busy one is passed over once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto i = nextSlot.fetch_add (1, std::memory_order_relaxed) % numSlots;
        auto& slot = slots[i];
        std::int32_t idle = 0;

        if (! slot.users.compare_exchange_strong (idle, -1, std::memory_order_acquire, std::memory_order_relaxed))
            continue;

        fingerprints[i].store (0, std::memory_order_relaxed);
        slot.before = before;
        slot.after = after;
        slot.length = length;
        std::memcpy (slot.input.data(), input, sizeof (StereoFrame) * static_cast<std::size_t> (length));
        std::memcpy (slot.bands.data(), bands, sizeof (BandFrame) * static_cast<std::size_t> (length));
        fingerprints[i].store (fingerprintOf (before, input), std::memory_order_relaxed);
        slot.users.store (0, std::memory_order_release);
        return;
    }
}

} // namespace zenvar
