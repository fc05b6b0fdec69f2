/*
 * Checks the Lua formulas and the LZ4 block codec of the backend. The formula tests run scripts
 * with named values and look at results, at how many compilations a thread holds, and at recovery
 * after a script that fails or runs away. The codec tests make round trips, then compare stepwise
 * unpacking with the original data and with LZ4's own partial decoder on damaged blocks. Fixed
 * seeds keep the random input repeatable.
 */
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>
#include <lz4.h>

#include "backend/common/codec.h"
#include "backend/common/lua_script_cache.h"
#include "platform/random.h"

namespace Korvath::Backend {
namespace {

TEST(Formula, IsAnExpressionOrAFunctionBody) {
    // With x = 10 and a list of two, the first case gives 20 + 2 = 22. A body without a return
    // gives an empty value. The product of twenty tens, 1e20, exceeds a 64-bit integer and so
    // needs floating point, where x % 0 is NaN and differs from itself.
    const std::pair<std::string_view, LuaValue> cases[] = {
        {"x * 2 + #list", 22},
        {"  return math.floor(x / 3)", 3},
        {"local y = x + 1\r\nreturn y * y", 121},
        {"local y = x\ny = y + 1", {}},
        {"x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x * x", 1e20},
        {"x % 0 ~= x % 0", true},
        {"name:upper() .. string.rep('!', 2)", "TITAN!!"},
        {"(name:gsub('t+', 'T')) .. #string.rep('a', 1000):match('a*')", "TiTan1000"},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(LuaScriptCache::Run(script, {{"x", 10}, {"name", "titan"}, {"list", LuaValue::List{1, 2}}}), expected)
            << script;
    }
}

TEST(Formula, CompilesOncePerThreadAndSetOfNames) {
    const auto onFreshThread = [] {
        EXPECT_EQ(LuaScriptCache::Run("a - b", {{"a", 5}, {"b", 3}}).Number(), 2);
        // The same names in another order reuse the compiled script, so the count stays at 1.
        EXPECT_EQ(LuaScriptCache::Run("a - b", {{"b", 1}, {"a", 9}}).Number(), 8);
        EXPECT_EQ(LuaScriptCache::CompiledCount(), 1);
        // With a and c as names, b is nil and the subtraction fails only when run, so this script
        // is compiled and brings the count to 2. The incomplete "a -" below never compiles and
        // adds nothing.
        EXPECT_THROW(LuaScriptCache::Run("a - b", {{"a", 5}, {"c", 3}}), LuaException);
        EXPECT_THROW(LuaScriptCache::Run("a -", {{"a", 5}}), LuaException);
        EXPECT_EQ(LuaScriptCache::CompiledCount(), 2);
    };
    // Both threads must count from nothing although they may overlap, so neither can see the
    // other's scripts. They are joined at the end of the scope.
    const std::jthread first(onFreshThread);
    const std::jthread second(onFreshThread);
}

TEST(Formula, ThatMisbehavesFailsAndTheNextOneWorks) {
    // The scripts reach for the system, raise odd errors, loop forever even under pcall, or hoard
    // memory. The pattern searches spend their time inside a single library call, where counting
    // Lua instructions would not interrupt them.
    for (const auto* script : {
             "os.execute('true')",
             "io.open('/etc/passwd')",
             "require('os')",
             "load('return 1')()",
             "dofile('/dev/null')",
             "error({})",
             "while true do end\nreturn 1",
             "while true do pcall(function() while true do end end) end\n",
             "1 + f()",
             "table.move({}, 1, 1e15, 2)",
             "string.rep('', 1e15) + 1",
             "string.rep('a', 24):find(string.rep('a*', 12) .. 'b')",
             "string.rep('a', 1e5):gsub('a-b', '')",
             "string.rep('a', 1e7):find(string.rep('a', 5e6) .. 'b', 1, true)",
             "hoard = {}\nwhile true do hoard[#hoard + 1] = string.rep('x', 1e5) end",
         }) {
        EXPECT_THROW(LuaScriptCache::Run(script, {}), LuaException) << script;
        // An ordinary script that needs a megabyte must work right after each failure, so neither
        // the time nor the memory used by the bad one may be held against it.
        EXPECT_EQ(LuaScriptCache::Run("#string.rep('x', n)", {{"n", 1e6}}).Number(), 1e6) << script;
    }

    // Leaves 18 million bytes in two globals. The next call needs 9 million more and must succeed,
    // so globals of one run may not weigh on another.
    EXPECT_EQ(LuaScriptCache::Run("hoard = string.rep('x', 9e6)\nheap = string.rep('y', 9e6)\nreturn 1", {}).Number(),
              1);
    EXPECT_EQ(LuaScriptCache::Run("#string.rep('x', n)", {{"n", 9e6}}).Number(), 9e6);
}

TEST(Codec, RestoresWhatItCompressedAndNothingElse) {
    for (const int size : {0, 5, 8'000'000}) {
        const Bytes data(size, 7);
        EXPECT_EQ(Codec::Decode(Codec::Encode(data), size), data);
    }
    EXPECT_TRUE(Codec::Encode({}).empty());

    const auto block = Codec::Encode(Bytes(100, 7));
    // Decode takes the exact original size, here 100, and refuses one byte less or more as well as
    // the extremes.
    for (const int size : {99, 101, -1, std::numeric_limits<int>::max()}) {
        EXPECT_THROW((void)Codec::Decode(block, size), ArgumentException) << size;
    }
    EXPECT_THROW((void)Codec::Decode(ByteView(block).first(block.size() - 1), 100), ArgumentException);
}

TEST(Codec, UnpackingInStepsGivesTheBeginningOfWhatTheWholeBlockUnpacksTo) {
    // Runs of repeats between noise, so that a step may end inside a copy or inside literals.
    Random random(20261230);
    Bytes data(300'000);
    for (std::size_t i = 0; i < data.size();) {
        // Runs are 1 to 5,000 bytes long, and the last is cut to what is left of the data.
        const auto run = std::min<std::size_t>(data.size() - i, 1 + random.NextBits() % 5'000);
        const bool isNoise = random.NextBits() % 2 == 0;
        const auto value = static_cast<std::uint8_t>(random.NextBits());
        for (std::size_t end = i + run; i < end; ++i) {
            data[i] = isNoise ? static_cast<std::uint8_t>(random.NextBits()) : value;
        }
    }
    const auto block = Codec::Encode(data);
    const int size = static_cast<int>(data.size());
    Codec::Unpacking unpacking(block, size);
    // Each step goes on from the one before and roughly triples it: 1 is followed by something
    // from 3 to 9. It stays below the full size, so the block is never whole inside the loop.
    for (int step = 1; step < size; step = step * 3 + static_cast<int>(random.NextBits() % 7)) {
        unpacking.UnpackFirst(step);
        ASSERT_EQ(unpacking.UnpackedSize(), step);
        ASSERT_FALSE(unpacking.IsWhole());
        ASSERT_TRUE(std::ranges::equal(unpacking.Block().first(step), ByteView(data).first(step))) << step;
    }
    unpacking.UnpackWhole();
    EXPECT_TRUE(unpacking.IsWhole());
    EXPECT_TRUE(std::ranges::equal(unpacking.Block(), data));

    // Its beginning unpacks although the block breaks off or is claimed larger than it is; the whole does not.
    for (const auto& [source, claimed] :
         {std::pair{ByteView(block).first(block.size() - 1), size}, std::pair{ByteView(block), size + 1}}) {
        Codec::Unpacking broken(source, claimed);
        broken.UnpackFirst(1'000);
        EXPECT_TRUE(std::ranges::equal(broken.Block().first(1'000), ByteView(data).first(1'000)));
        EXPECT_THROW(broken.UnpackWhole(), ArgumentException);
        // The object still has to answer after the failed UnpackWhole, and refuses more than the
        // claimed size.
        EXPECT_THROW(broken.UnpackFirst(claimed + 1), ArgumentException);
    }

    // Beside LZ4's own unpacking of a beginning, on blocks whole, cut short and with bytes changed at random.
    int unpacked = 0;
    int refused = 0;
    for (int i = 0; i < 3'000; ++i) {
        auto changed = block;
        // Short of what a block of that size takes at least, it would be refused before anything is unpacked.
        const auto least = static_cast<std::size_t>(size) / 255 + 1;
        changed.resize(changed.size() - (i % 3 == 0 ? random.NextBits() % (changed.size() - least) : 0));
        // Odd rounds overwrite one to four bytes and even rounds none, so some blocks are both cut
        // and changed.
        for (int flips = i % 2 == 0 ? 0 : 1 + static_cast<int>(random.NextBits() % 4); flips > 0; --flips) {
            changed[random.NextBits() % changed.size()] = static_cast<std::uint8_t>(random.NextBits());
        }
        const int first = 1 + static_cast<int>(random.NextBits() % (size - 1));
        Bytes reference(first);
        // LZ4 returns a negative number for a malformed block and a smaller count when the input
        // ends early; comparing with the requested size treats both as refused.
        const bool isIntact = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(changed.data()),
                                                          reinterpret_cast<char*>(reference.data()),
                                                          static_cast<int>(changed.size()), first, first) == first;
        Codec::Unpacking stepped(changed, size);
        bool isUnpacked = true;
        try {
            stepped.UnpackFirst(first);
        } catch (const ArgumentException&) {
            isUnpacked = false;
        }
        ASSERT_EQ(isUnpacked, isIntact) << i;
        // A beginning alone, in memory of its own size, however large the block says it is.
        const auto alone = Codec::DecodeFirst(changed, first);
        ASSERT_EQ(alone.has_value(), isIntact) << i;
        if (isUnpacked) {
            ++unpacked;
            ASSERT_TRUE(std::ranges::equal(stepped.Block().first(first), reference)) << i;
            ASSERT_TRUE(std::ranges::equal(*alone, reference)) << i;
        } else {
            ++refused;
        }
    }
    // Keeps the comparison from becoming one-sided. Rounds with an even i not divisible by three,
    // 1,000 in all, leave the block untouched, so a higher count means that some damaged blocks
    // unpacked too.
    EXPECT_GT(unpacked, 1'000);
    EXPECT_GT(refused, 300);

    EXPECT_THROW(Codec::Unpacking(block, -1), ArgumentException);
    EXPECT_THROW(Codec::Unpacking(block, std::numeric_limits<int>::max()), ArgumentException);
    EXPECT_THROW(Codec::Unpacking(block, 0).UnpackFirst(1), ArgumentException);
}

TEST(Codec, RefusesDataWhoseBlockWouldNotFit) {
    // Noise does not compress, and LZ4 adds its own length bytes, so one byte above the limit
    // cannot end up as a block within it.
    Bytes noise(Codec::MaxBlockSize + 1);
    std::ranges::generate(noise, [random = Random(1)]() mutable { return random.NextBits(); });
    EXPECT_THROW((void)Codec::Encode(noise), ArgumentException);
}

}  // namespace
}  // namespace Korvath::Backend
