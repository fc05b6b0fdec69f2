#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/ordered_map.h"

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
