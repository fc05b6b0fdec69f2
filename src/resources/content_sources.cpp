#include "resources/content_sources.h"

#include <fmt/core.h>

#include "platform/files.h"

namespace Korvath::Resources {

std::string PathInCache(const std::string& folder, const std::string& name) {
    const auto path = Files::ResolveInside(folder, name);
    return path ? *path : throw IOException(fmt::format("The path '{}' leaves the cache folder", name));
}

}  // namespace Korvath::Resources
