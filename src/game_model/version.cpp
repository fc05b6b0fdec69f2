/*
 * Publishes the build constants as a module searchable by type and field name, and reads such a
 * module back into a BuildInfo.
 */
#include "game_model/version.h"

namespace Korvath::GameModel {

Backend::Module AssemblyLocator::Assembly() {
    using namespace BuildInfoGenerated;
    return {{"BuildInfoGenerated", {{"Hash", Hash}, {"Branch", Branch}, {"Build", Build}}}};
}

Backend::BuildInfo KorvathVersion::BuildInfo(const Backend::Module& assembly) {
    const auto extract = [&](const char* field) {
        return Backend::VersionExtractor(assembly, "BuildInfoGenerated", field).Extract();
    };
    // The number comes from the constant, not from the given module.
    return {std::string(Number), extract("Hash"), extract("Branch"), extract("Build")};
}

}  // namespace Korvath::GameModel
