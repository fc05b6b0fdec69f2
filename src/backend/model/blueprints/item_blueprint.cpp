#include "backend/model/blueprints/item_blueprint.h"

#include <algorithm>

namespace Korvath::Backend {

CatalogGood::CatalogGood(std::string_view name, std::vector<Tag> tags, ReadonlyBundle attributes,
                         Backend::Prices prices)
    : Name(Ensure::NotBlank(name, "name")),
      Tags(std::move(tags)),
      Attributes(std::move(attributes)),
      Prices(std::move(prices)) {}

bool CatalogGood::HasTag(const Tag& tag) const {
    return std::ranges::find(Tags, tag) != Tags.end();
}

}  // namespace Korvath::Backend
