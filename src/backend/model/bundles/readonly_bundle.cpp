/*
 * Gives read-only bundles their comparison, hash and text, and builds the merged form of two
 * bundles. Comparison and hash work on the entries without regard to order, and a null pointer
 * stands for an empty bundle.
 */
#include "backend/model/bundles/readonly_bundle.h"

#include <algorithm>

#include "platform/immortal.h"
#include "platform/text.h"

namespace Korvath::Backend {

bool IReadonlyBundle::Equals(const IReadonlyBundle& other) const {
    const auto entries = ToDictionary();
    const auto otherEntries = other.ToDictionary();
    // Paths are unique, so equal sizes plus a match for each entry on one side prove both sides
    // equal.
    return entries.size() == otherEntries.size() && std::ranges::all_of(entries, [&](const auto& entry) {
               const auto* value = otherEntries.Find(entry.first);
               return value && *value == entry.second;
           });
}

// Values stay out of the hash, because doubles that differ a little are equal.
std::size_t IReadonlyBundle::GetHashCode() const {
    std::size_t hash = 0;
    for (const auto& entry : ToDictionary()) {
        // XOR gives the same result in any order, as equality requires.
        hash ^= entry.first.HashCode();
    }
    return hash;
}

std::string IReadonlyBundle::ToString() const {
    return Text::Join(ToDictionary(), ",",
                      [](const auto& entry) { return entry.first.Value() + "=" + entry.second.ToString(); });
}

// Constant initialization makes this usable from other static initializers, and it is not
// destroyed at exit.
[[clang::no_destroy]] constinit const ReadonlyBundle ReadonlyBundle::Empty;

Option<BundleValue> ReadonlyBundle::GetOptional(const BundlePath& path) const {
    return Backend::GetOptional(Values(), path);
}

const BundleMap& ReadonlyBundle::Values() const {
    static const Immortal<BundleMap> none;
    return _values ? *_values : *none;
}

MergedAttributes::MergedAttributes(const ReadonlyBundle& base, const ReadonlyBundle& override) {
    auto entries = base.ToDictionary();
    for (const auto& [path, value] : override) {
        // The override wins: {a=1, b=2} under {b=3, c=4} gives a=1, b=3, c=4. Types are not
        // compared.
        entries.Set(path, value);
    }
    _merged = ReadonlyBundle(std::move(entries));
}

}  // namespace Korvath::Backend
