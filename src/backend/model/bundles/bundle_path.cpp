#include "backend/model/bundles/bundle_path.h"

#include "backend/model/bundles/intern_table.h"
#include "platform/immortal.h"

namespace Korvath::Backend {
namespace {

std::string Normalize(std::string_view text) {
    while (text.starts_with('/')) {
        text.remove_prefix(1);
    }
    while (text.ends_with('/')) {
        text.remove_suffix(1);
    }
    return Text::ToLower(text);
}

}  // namespace

struct BundlePath::Node : Name {
    explicit Node(std::string_view value) : Name{std::string(value), std::hash<std::string_view>()(value)} {}

    mutable InternTable<Name> Children;
};

BundlePath::BundlePath(std::string_view text) {
    static Immortal<InternTable<Name>> cache;
    _name = cache->GetOrAdd(text, [&] { return std::make_shared<Node>(Normalize(text)); });
}

BundlePath BundlePath::Unsafe(std::string_view text) {
    return BundlePath(std::make_shared<Node>(text));
}

BundlePath BundlePath::Combine(const BundlePath& x, const BundlePath& y) {
    auto& children = static_cast<const Node&>(*x._name).Children;
    return BundlePath(children.GetOrAdd(y.Value(), [&] { return BundlePath(x.Value() + "/" + y.Value())._name; }));
}

}  // namespace Korvath::Backend
