#pragma once

#include <atomic>
#include <map>

#include "backend/common/thread_safe.h"
#include "backend/model/catalog/catalog.h"
#include "platform/immortal.h"
#include "platform/text.h"

namespace Korvath::Backend {

/// Makes the balance of one level. Levels count from 1.
template <typename TBaseBalance, typename T>
using UpgradableBalanceFactory =
    std::function<T(int level, const Option<TBaseBalance>& balanceBase, const ItemBlueprintPtr& balanceForLevel)>;

/// A balance that is just the attributes of its level, laid over those of the base.
struct UpgradableBalanceEntry {
    static constexpr std::string_view TypeName = "Orvane.Recipes.UpgradableBalanceEntry";

    UpgradableBalanceEntry(int level, Option<ItemBlueprintPtr> balanceBase, ItemBlueprintPtr balanceForLevel);

    int Level;
    Option<ItemBlueprintPtr> BaseBalanceBlueprint;
    ItemBlueprintPtr LevelBalanceBlueprint;
    ReadonlyBundle Attributes;
};

template <NamedType T>
class UpgradableProgression;

// The progressions built so far. The key is the balance type, the catalog's version and the name alone, so the first
// one built serves every later caller.
namespace UpgradableProgressionCache {

inline std::atomic<bool> Enabled = true;

template <typename T>
auto& Cache() {
    static Immortal<ThreadSafe<std::map<std::pair<CatalogVersion, std::string>, UpgradableProgression<T>>>> cache;
    return *cache;
}

template <typename T>
void Add(CatalogVersion catalogVersion, std::string_view progressionName, const UpgradableProgression<T>& progression) {
    if (Enabled) {
        Cache<T>().Update(
            [&](auto& cache) { cache.try_emplace({catalogVersion, Text::ToLower(progressionName)}, progression); });
    }
}

template <typename T>
[[nodiscard]] Option<UpgradableProgression<T>> TryGet(CatalogVersion catalogVersion, std::string_view progressionName) {
    if (!Enabled) {
        return None;
    }
    return Cache<T>().Update(
        [&](auto& cache) { return GetOptional(cache, {catalogVersion, Text::ToLower(progressionName)}); });
}

}  // namespace UpgradableProgressionCache

/// The balance of every level of a catalog progression. It never changes, and its copies share their levels.
template <NamedType T>
class UpgradableProgression {
public:
    struct Entry {
        int Level;
        T Balance;
    };

    /// `baseBalanceMapper` turns the base blueprint into what `factory`, an `UpgradableBalanceFactory`, takes. Throws
    /// `OrvaneException` when the catalog has no such progression.
    template <typename Mapper, typename Factory>
    [[nodiscard]] static UpgradableProgression Create(const Catalog& catalog, const std::string& progressionName,
                                                      Mapper baseBalanceMapper, Factory factory) {
        return UpgradableProgressionCache::TryGet<T>(catalog.Version(), progressionName).GetOr([&] {
            if (!catalog.Progressions().FindProgression(progressionName)) {
                throw OrvaneException("Progression does not exist (progression_name=" + progressionName + ")");
            }
            const auto verified = [&](const auto&... entry) { return Validated<T>::Success(factory(entry...)); };
            return CreateVerified(catalog, progressionName, baseBalanceMapper, verified).Value();
        });
    }

    /// The factory returns a `Validated<T>`, and every level is tried. Level blueprints without a base serve too.
    template <typename Mapper, typename Factory>
    [[nodiscard]] static Validated<UpgradableProgression> CreateVerified(const Catalog& catalog,
                                                                         const std::string& progressionName,
                                                                         Mapper baseBalanceMapper, Factory factory) {
        using Result = Validated<UpgradableProgression>;
        if (const auto cached = UpgradableProgressionCache::TryGet<T>(catalog.Version(), progressionName)) {
            return Result::Success(*cached);
        }
        auto source = catalog.Progressions().FindProgression(progressionName);
        if (!source) {
            source =
                CatalogProgressionsFactory::CreateLevelsOnlyProgression(progressionName, catalog.ItemBlueprintsById());
        }
        if (!source) {
            return Result::Fail("progression",
                                "Items progression with name '" + progressionName + "' does not exists.");
        }

        const auto base = source->Base.Map(baseBalanceMapper);
        std::vector<Entry> entries;
        ValidationErrors errors;
        for (int level = 1; const auto& blueprint : source->Levels) {
            Validated<T> balance = factory(level, base, blueprint);
            balance.AppendErrorsTo(errors);
            if (balance.IsSuccess()) {
                entries.push_back({level, std::move(balance).Value()});
            }
            ++level;
        }
        if (!errors.empty()) {
            return Result::Fail(errors);
        }

        const UpgradableProgression progression(std::move(entries));
        UpgradableProgressionCache::Add(catalog.Version(), progressionName, progression);
        return Result::Success(progression);
    }

    [[nodiscard]] int FirstLevel() const { return 1; }
    [[nodiscard]] int LastLevel() const { return static_cast<int>(_entries->size()); }
    [[nodiscard]] const std::vector<Entry>& Entries() const { return *_entries; }

    [[nodiscard]] Option<T> FindBalanceFor(int level) const { return Has(level) ? Some((*this)[level]) : None; }

    /// Throws `OrvaneException` for a level that has no balance.
    [[nodiscard]] const T& operator[](int level) const {
        if (!Has(level)) {
            throw OrvaneException("Balance entry of " + std::string(ShortTypeName(T::TypeName)) + " for level " +
                                  std::to_string(level) + " is not defined.");
        }
        return Entries()[level - FirstLevel()].Balance;
    }

private:
    explicit UpgradableProgression(std::vector<Entry> entries)
        : _entries(std::make_shared<const std::vector<Entry>>(std::move(entries))) {}

    [[nodiscard]] bool Has(int level) const { return level >= FirstLevel() && level <= LastLevel(); }

    std::shared_ptr<const std::vector<Entry>> _entries;
};

}  // namespace Korvath::Backend
