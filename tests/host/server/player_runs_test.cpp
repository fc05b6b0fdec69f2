/*
 * Checks how a player's message is cut into runs, the pieces by which a changed player can share
 * most of its bytes with the one before. Small helpers write messages field by field, so that each
 * test controls the exact bytes. The tests go from the keyed hash to `PlayerRuns::Cut`, whose runs
 * must join into the message and stay mostly the same after a change, and then to `RecentRuns`,
 * which must give the same runs as a fresh cut while it holds earlier messages within a limit.
 */
#include "host/server/storage/player_runs.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include <gmock/gmock.h>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace Korvath::Server {
namespace {

using namespace ::testing;

Bytes Varint(std::uint64_t value) {
    Bytes bytes;
    AppendVarint(bytes, value);
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

/// A field of bytes or of a message, as a message writes it.
Bytes Nested(int number, const Bytes& inner) {
    // The key, the size and then the content: field 2 holding one byte starts with 0x12 0x01. The
    // size is taken from `inner`, so it is right at each level of nesting.
    return Join({Varint(static_cast<std::uint64_t>(number) << 3 | 2), Varint(inner.size()), inner});
}

Bytes Number(int number, std::uint64_t value) {
    return Join({Varint(static_cast<std::uint64_t>(number) << 3), Varint(value)});
}

/// An item of its own text, some 120 bytes.
Bytes Item(int id) {
    const auto text = "item " + std::to_string(id) + std::string(100, 'i');
    return Nested(2, Join({Number(1, static_cast<std::uint64_t>(id)), Nested(4, ToBytes(text))}));
}

/// A player whose inventory holds `items`, between a small field before and a few after.
Bytes Player(const std::vector<int>& items, std::uint64_t silver = 7) {
    // The first field repeats the id of the last item, or 0 when there is none. A change at the
    // end of the list thus also changes bytes at the start of the inventory.
    Bytes inventory = Number(1, items.empty() ? 0 : static_cast<std::uint64_t>(items.back()));
    for (const auto id : items) {
        const auto item = Item(id);
        inventory.insert(inventory.end(), item.begin(), item.end());
    }
    return Join({Nested(2, ToBytes("profile")), Nested(3, inventory), Nested(4, Number(1, silver)), Nested(6, {})});
}

// Sixteen bytes counting up from `first`, the length that `KeyedHash` is given for its digests. A
// different start gives a different key.
Bytes Key(std::uint8_t first) {
    Bytes key(16);
    std::iota(key.begin(), key.end(), first);
    return key;
}

Bytes Joined(const std::vector<ByteView>& runs) {
    Bytes joined;
    for (const auto run : runs) {
        joined.insert(joined.end(), run.begin(), run.end());
    }
    return joined;
}

// Copies the runs, so the set stays valid after the message that they point into is gone. Equal
// runs count once.
std::set<Bytes> Distinct(const std::vector<ByteView>& runs) {
    std::set<Bytes> distinct;
    for (const auto run : runs) {
        distinct.emplace(run.begin(), run.end());
    }
    return distinct;
}

TEST(PlayerRunsTest, TheKeyedHashGivesTheDigestsOfItsPublishedExamples) {
    const struct {
        std::size_t Length;
        std::uint64_t Digest;
    } cases[] = {{0, 0x726fdb47dd0e0e31u},
                 {7, 0xab0200f58b01d137u},
                 {8, 0x93f5f5799a932462u},
                 {15, 0xa129ca6149be45e5u},
                 {63, 0x958a324ceb064572u}};
    for (const auto& [length, digest] : cases) {
        Bytes data(length);
        // The data counts up from zero like the key. The lengths take in nothing at all, a full
        // eight bytes and several lengths one short of a multiple of eight.
        std::iota(data.begin(), data.end(), std::uint8_t{0});
        EXPECT_EQ(KeyedHash(Key(0), data), digest) << length;
    }
    EXPECT_THROW((void)KeyedHash(Bytes(8), {}), ArgumentException);
}

TEST(PlayerRunsTest, RunsJoinIntoTheBytesTheyWereCutFromWhateverTheyHold) {
    std::vector<int> many(3'000);
    std::iota(many.begin(), many.end(), 1);
    // Fields within fields as deep as a text may hold them, and more bytes than the length says.
    Bytes deep = ToBytes(std::string(2'000, 'x'));
    for (int i = 0; i < 200; ++i) {
        deep = Nested(1, deep);
    }
    // Field 3 claims 5,000 bytes where just 4,000 follow, so cutting has to cope with a size that
    // reaches past the end.
    const Bytes tooShort = Join({Varint(3 << 3 | 2), Varint(5'000), Bytes(4'000, 1)});
    const struct {
        const char* What;
        Bytes Message;
    } cases[] = {
        {"nothing", {}},
        {"an empty player", Player({})},
        {"a large player", Player(many)},
        {"fields unknown, repeated, empty and of every kind",
         Join({Nested(99, Bytes(3'000, 0)), Nested(3, {}), Nested(3, Player(many)), Number(5, 1ULL << 63),
               Join({Varint(7 << 3 | 1), Bytes(8, 0xFF), Varint(8 << 3 | 5), Bytes(4, 0xEE)})})},
        {"fields nested deeper than they are looked into", deep},
        {"bytes that are no message", Join({Bytes(5'000, 0xFF), Player(many)})},
        {"a field cut short", tooShort},
    };
    for (const auto& [what, message] : cases) {
        const auto runs = PlayerRuns::Cut(message, Key(0));
        EXPECT_EQ(Joined(runs), message) << what;
        // Together with the check above, this means that an empty message gives no runs at all.
        EXPECT_TRUE(std::ranges::none_of(runs, [](ByteView run) { return run.empty(); })) << what;
    }
}

TEST(PlayerRunsTest, AChangeAnywhereInALargePlayerChangesOnlyTheFewRunsAroundIt) {
    std::vector<int> items(8'000);
    std::iota(items.begin(), items.end(), 1);
    const auto before = Player(items);
    const auto runs = PlayerRuns::Cut(before, Key(0));
    const auto kept = Distinct(runs);
    // Runs of some kilobytes: few enough that what names them stays small beside the player.
    EXPECT_LT(runs.size(), before.size() / PlayerRuns::MinRunBytes);
    // The runs must not be too many nor too few. On average one is longer than `MinRunBytes` and
    // shorter than twice `MaxRunBytes`.
    EXPECT_GT(runs.size(), before.size() / (2 * PlayerRuns::MaxRunBytes));
    // A run may go past the maximum by a little, here less than two items of some 120 bytes.
    EXPECT_LE(std::ranges::max(runs, {}, &ByteView::size).size(), PlayerRuns::MaxRunBytes + 200);

    auto changedItem = items;
    changedItem[4'000] = 99'999;
    auto taken = items;
    taken.erase(taken.begin() + 100, taken.begin() + 103);
    auto added = items;
    added.push_back(8'001);
    const struct {
        const char* What;
        Bytes After;
    } changes[] = {
        {"an item changed", Player(changedItem)},
        {"items taken out", Player(taken)},
        {"an item added", Player(added)},
        {"the wallet changed", Player(items, 8)},
    };
    for (const auto& [what, after] : changes) {
        // Adds up the runs that the earlier cut did not have, which is what would have to be
        // stored anew for this change.
        std::size_t newBytes = 0;
        for (const auto& run : Distinct(PlayerRuns::Cut(after, Key(0)))) {
            newBytes += kept.contains(run) ? 0 : run.size();
        }
        // The run of the change, the one before it where that run ended there, the inventory's header and its
        // first field, which tells the last item.
        EXPECT_LE(newBytes, 4 * PlayerRuns::MaxRunBytes) << what;
        // With no new bytes at all, the change itself would have been lost.
        EXPECT_GT(newBytes, 0u) << what;
    }

    // Another key cuts elsewhere.
    EXPECT_NE(Distinct(PlayerRuns::Cut(before, Key(1))), kept);
}

TEST(PlayerRunsTest, RunsTakenFromAPlayersLatestMessageAreThoseThatCuttingItAnewGives) {
    // Bytes held for a little more than two large players, so that a third sends one away.
    RecentRuns recent(2 * Player(std::vector<int>(2'000, 1)).size() + 1'000);
    std::mt19937 random(7);
    // All three players start with no items, so empty and small messages are covered before the
    // large ones.
    std::vector<std::vector<int>> items(3);
    bool wasHeld = false;
    for (int step = 0; step < 300; ++step) {
        const auto player = static_cast<int>(random() % items.size());
        auto& held = items[player];
        // Items added, changed and taken out, the wallet changed, or nothing.
        switch (random() % 5) {
            // Adds up to 699 items that carry the number of the step, and stops at 2,000, the size
            // that the limit on held bytes was reckoned from.
            case 0: held.resize(std::min<std::size_t>(2'000, held.size() + random() % 700), step); break;
            case 1:
                if (!held.empty()) {
                    held[random() % held.size()] = step;
                }
                break;
            case 2: held.resize(held.size() - std::min<std::size_t>(held.size(), random() % 50)); break;
            default: break;
        }
        // Every thirteenth message, the first included, starts with bytes that are no valid field,
        // so a message that cannot be read as fields also comes between good ones of the same
        // player.
        const auto message = step % 13 == 0 ? Join({Bytes(3'000, 0xFF), Player(held)}) : Player(held, random() % 3);
        const auto runs = recent.Of(std::to_string(player), message, Key(0));
        const auto cut = PlayerRuns::Cut(message, Key(0));
        ASSERT_EQ(runs.size(), cut.size()) << step;
        wasHeld = wasHeld || recent.HeldBytes() > 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            // Compares addresses and not only content: the runs must point into the message just
            // passed in, and not into an older copy that is held.
            ASSERT_EQ(runs[i].Run.data(), cut[i].data()) << step;
            ASSERT_EQ(runs[i].Run.size(), cut[i].size()) << step;
            // Only runs longer than `MaxInPlace` carry a digest. For the shorter ones it must be
            // empty.
            ASSERT_EQ(runs[i].Digest, cut[i].size() > RecentRuns::MaxInPlace ? Crypto::Sha256(cut[i]) : Bytes())
                << step;
        }
    }
    // If nothing had ever been held, all steps would have passed without taking a single run from
    // an earlier message.
    EXPECT_TRUE(wasHeld);
    EXPECT_LE(recent.HeldBytes(), 2 * Player(std::vector<int>(2'000, 1)).size() + 1'000);
}

}  // namespace
}  // namespace Korvath::Server
