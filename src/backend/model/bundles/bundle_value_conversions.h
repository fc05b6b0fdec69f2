#pragma once

#include "backend/model/bundles/bundle_attribute_provider.h"

// Lenient readers for data that is authored as text. What does not convert throws `OrvaneException`.
namespace Korvath::Backend::BundleValueConversions {

/// "Y", "T", "true", "N", "F" or "false", in any case.
[[nodiscard]] Option<bool> TryConvertStringToBool(std::string_view text);
/// "1d2h3m4s", where every unit is optional. Throws `OverflowException` for a span that is too long.
[[nodiscard]] Option<TimeSpan> TryConvertStringToTimeSpan(std::string_view text);

// A failure names the path, if one is given.
[[nodiscard]] std::string AsStringWithConversion(const BundleValue& value);
[[nodiscard]] bool AsBoolWithConversion(const BundleValue& value, const Option<BundlePath>& path = None);
[[nodiscard]] TimeSpan AsTimeSpanWithConversion(const BundleValue& value, const Option<BundlePath>& path = None);

[[nodiscard]] std::string GetStringWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path,
                                                  std::string defaultValue);
[[nodiscard]] bool GetBoolWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path,
                                         bool defaultValue);
[[nodiscard]] TimeSpan GetTimeSpanWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path,
                                                 TimeSpan defaultValue);

}  // namespace Korvath::Backend::BundleValueConversions
