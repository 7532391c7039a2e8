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
    // Four multiply-xor chains over the state's words, side by side so that they overlap: cheap
    // beside a run, and a changed bit anywhere changes the result.
    constexpr auto numWords = sizeof (SplitterState) / sizeof (std::uint64_t);
    static_assert (numWords % 4 == 0);
    std::array<std::uint64_t, 4> hashes { 1, 2, 3, 4 };
    const auto* bytes = reinterpret_cast<const unsigned char*> (this);

    for (std::size_t word = 0; word < numWords; word += 4)
    {
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            std::uint64_t value;
            std::memcpy (&value, bytes + (word + lane) * sizeof (value), sizeof (value));
            hashes[lane] = (hashes[lane] ^ value) * 0xff51afd7ed558ccdu;
            hashes[lane] ^= hashes[lane] >> 29;
        }
    }

    return ((hashes[0] * 0x9e3779b97f4a7c15u) ^ hashes[1]) * 0xc4ceb9fe1a85ec53u + (hashes[2] ^ (hashes[3] >> 7));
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

int SharedRuns::take (std::uint64_t fingerprint, const SplitterState& before, const StereoFrame* input, BandFrame* bands, SplitterState& after) noexcept
{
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

        // Inside the slot: nobody writes it until we leave. Equal states ask for equal run
        // lengths, so the run took no more frames than `input` holds; a slot claimed but never
        // published holds none.
        const auto length = slot.length;
        const auto matches = length > 0 && slot.before.isSameAs (before)
                             && std::memcmp (slot.input.data(), input, sizeof (StereoFrame) * static_cast<std::size_t> (length)) == 0;

        if (matches)
        {
            std::memcpy (bands, slot.bands.data(), sizeof (BandFrame) * static_cast<std::size_t> (length));
            after = slot.after;
            slot.claimsAndTakes.fetch_add (1, std::memory_order_relaxed);
        }

        slot.users.fetch_sub (1, std::memory_order_release);

        if (matches)
            return length;
    }

    return 0;
}

BandFrame* SharedRuns::claim (Lease& lease) noexcept
{
    // The slots are filled in turn, so the oldest run makes way; a busy one is passed over once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto i = nextSlot.fetch_add (1, std::memory_order_relaxed) % numSlots;
        std::int32_t idle = 0;

        if (slots[i].users.compare_exchange_strong (idle, -1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            // Its old run is going: no lookup may enter for it any more.
            fingerprints[i].store (0, std::memory_order_relaxed);
            slots[i].length = 0;
            lease.claim = static_cast<std::uint32_t> (slots[i].claimsAndTakes.load (std::memory_order_relaxed) >> 32) + 1;
            slots[i].claimsAndTakes.store (static_cast<std::uint64_t> (lease.claim) << 32, std::memory_order_relaxed);
            lease.slot = static_cast<int> (i);
            lease.isHolding = true;
            return slots[i].bands.data();
        }
    }

    return nullptr;
}

void SharedRuns::publish (const Lease& lease, std::uint64_t fingerprint, const SplitterState& before, const SplitterState& after,
                          const StereoFrame* input, int length) noexcept
{
    if (! lease.isHeld() || length <= 0 || length > maxRunLength)
        return;

    const auto i = static_cast<std::size_t> (lease.slot);
    auto& slot = slots[i];
    slot.before = before;
    slot.after = after;
    slot.length = length;
    std::memcpy (slot.input.data(), input, sizeof (StereoFrame) * static_cast<std::size_t> (length));
    fingerprints[i].store (fingerprint, std::memory_order_relaxed);

    // From writer to reader: lookups may enter beside us now.
    slot.users.store (1, std::memory_order_release);
}

void SharedRuns::release (Lease& lease) noexcept
{
    if (! lease.isHeld())
        return;

    auto& slot = slots[static_cast<std::size_t> (lease.slot)];
    lease.isHolding = false;

    // Still the writer (never published): the slot holds no run, so it goes back idle; else we
    // leave as its reader.
    if (slot.users.load (std::memory_order_relaxed) < 0)
        slot.users.store (0, std::memory_order_release);
    else
        slot.users.fetch_sub (1, std::memory_order_release);
}

bool SharedRuns::wasTaken (const Lease& lease) const noexcept
{
    if (lease.slot < 0)
        return false;

    const auto claimsAndTakes = slots[static_cast<std::size_t> (lease.slot)].claimsAndTakes.load (std::memory_order_relaxed);
    return (claimsAndTakes >> 32) == lease.claim && (claimsAndTakes & 0xffffffffu) != 0;
}

} // namespace zenvar
