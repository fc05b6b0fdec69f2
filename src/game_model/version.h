#pragma once

#include "backend/common/build_info.h"

namespace Korvath::GameModel {

namespace ProjectVersion {
inline constexpr std::string_view Number = "0.0.1";
}

/// What the build says about itself.
namespace BuildInfoGenerated {
inline constexpr const char* Hash = "local";
inline constexpr const char* Branch = "develop";
inline constexpr const char* Build = "local";
}  // namespace BuildInfoGenerated

namespace AssemblyLocator {
/// The constants that the game model offers by name.
[[nodiscard]] Backend::Module Assembly();
}  // namespace AssemblyLocator

namespace KorvathVersion {
inline constexpr std::string_view Number = ProjectVersion::Number;
/// What the module does not state is "unknown".
[[nodiscard]] Backend::BuildInfo BuildInfo(const Backend::Module& assembly = AssemblyLocator::Assembly());
}  // namespace KorvathVersion

}  // namespace Korvath::GameModel
