#include <set>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/crypto.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/ordered_map.h"
#include "platform/random.h"

namespace Korvath {
namespace {

TEST(DateTime, CountsTicksFromYearOne) {
    EXPECT_EQ(DateTime::FromCalendar({.Year = 1970}).Ticks, DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime{DateTime::MaxTicks}.ToString("yyyyMMdd HH:mm:ss.fff"), "99991231 23:59:59.999");
    EXPECT_EQ(TimeSpan::FromHours(-25.5).ToString(), "-1.01:30:00");
    EXPECT_THROW((void)DateTime::FromCalendar({2023, 2, 29}), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime{DateTime::MaxTicks} + TimeSpan{1}, ArgumentOutOfRangeException);
    EXPECT_THROW((void)TimeSpan::FromDays(1e9), OverflowException);
}

TEST(Bytes, EncodingsRoundTripAndRefuseDamage) {
    EXPECT_EQ(ToHex(Crypto::Md5(AsBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
    for (const std::string_view text : {"", "a", "ab", "abc"}) {
        EXPECT_EQ(FromBase64(ToBase64(AsBytes(text))), ToBytes(text));
    }
    for (const auto* bad : {"YQ=", "Y=Q=", "====", "YQ!="}) {
        EXPECT_THROW((void)FromBase64(bad), FormatException) << bad;
    }
    const auto guid = Guid::NewGuid();
    EXPECT_EQ(Guid::TryParse(guid.ToString()), guid);
    EXPECT_FALSE(Guid::TryParse("-" + guid.ToDigits()));
}

TEST(Random, SecretBytesAreHandedOutOnceAcrossTheirBlocksAndAForkedChildDrawsItsOwn) {
    // Past several blocks, drawn in sizes that straddle their ends.
    std::set<Bytes> drawn;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(drawn.insert(Crypto::SecureRandomBytes(8 + i % 40)).second);
    }
    EXPECT_EQ(Crypto::SecureRandomBytes(0), Bytes());
    // The bytes that the parent hands out next are never the child's too, though part of a block is left.
    (void)Crypto::SecureRandomBytes(1);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const auto child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto bytes = Crypto::SecureRandomBytes(32);
        _exit(::write(pipe[1], bytes.data(), bytes.size()) == 32 ? 0 : 1);
    }
    Bytes ofChild(32);
    EXPECT_EQ(::read(pipe[0], ofChild.data(), ofChild.size()), 32);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_NE(Crypto::SecureRandomBytes(32), ofChild);
}

TEST(Random, RepeatsItsSeedAndStaysInRange) {
    Random first(42);
    Random second(42);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(first.NextBits(), second.NextBits());
    }
    constexpr int min = std::numeric_limits<int>::min();
    constexpr int max = std::numeric_limits<int>::max();
    bool sawNegative = false;
    for (int i = 0; i < 1000; ++i) {
        const int wide = first.Next(min, max);
        sawNegative |= wide < 0;
        ASSERT_LT(wide, max);
        const double fraction = first.NextDouble();
        ASSERT_TRUE(fraction >= 0 && fraction < 1);
        const int die = first.Next(1, 7);
        ASSERT_TRUE(die >= 1 && die <= 6);
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_EQ(first.Next(5, 5), 5);
    EXPECT_THROW((void)first.Next(5, 4), ArgumentOutOfRangeException);
    EXPECT_NE(Random().NextBits(), Random().NextBits());
}

TEST(OrderedMap, KeepsInsertionOrderThroughEditsAndCopies) {
    OrderedMap<std::string, int> map{{"c", 1}, {"a", 2}, {"b", 3}};
    map.Remove("a");
    map.Set("c", 4);
    map["a"] = 5;
    const auto copy = map;
    map.Clear();

    EXPECT_EQ(copy, (OrderedMap<std::string, int>{{"c", 4}, {"b", 3}, {"a", 5}}));
    EXPECT_EQ(copy.At("b"), 3);
}

TEST(Files, OutsideNamesCannotLeaveTheirRoot) {
    EXPECT_EQ(Files::ResolveInside("/root", "a/../b.json"), "/root/b.json");
    for (const auto* bad : {"", ".", "..", "a/../../b", "/etc/passwd"}) {
        EXPECT_FALSE(Files::ResolveInside("/root", bad)) << bad;
    }
}

}  // namespace
}  // namespace Korvath
