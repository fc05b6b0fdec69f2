#pragma once

#include "backend/common/int_id.h"
#include "backend/model/ids/string_id.h"

namespace Korvath::Backend {

/// Numbers an owned item within its inventory.
class ItemId : public IntId<ItemId> {
public:
    static constexpr std::string_view TypeName = "Orvane.Domain.Model.ItemId";
    static const ItemId Zero;

    constexpr explicit ItemId(int value) : IntId(value) {}
    /// A negative number throws `InvalidOperationException`.
    [[nodiscard]] static ItemId ValueOf(int value);

    /// Throws `OverflowException` past the largest id.
    [[nodiscard]] ItemId Next() const;
    [[nodiscard]] LogPair ToLogPair() const { return {"item_id", std::to_string(Value())}; }
};
inline constexpr ItemId ItemId::Zero{0};

/// Names a blueprint of the catalog. Only `ValueOf` lower-cases the text, and nothing checks it.
class ItemBlueprintId {
public:
    explicit ItemBlueprintId(std::string_view value) : _value(value) {}
    [[nodiscard]] static ItemBlueprintId Unsafe(std::string_view value) { return ItemBlueprintId(value); }
    [[nodiscard]] static ItemBlueprintId ValueOf(std::string_view value);

    [[nodiscard]] const std::string& Value() const { return _value; }
    [[nodiscard]] const std::string& ToString() const { return _value; }
    [[nodiscard]] LogPair ToLogPair() const { return {"item_blueprint_id", _value}; }

    auto operator<=>(const ItemBlueprintId&) const = default;

private:
    std::string _value;
};

class StackableItemId : public StringId<StackableItemId> {
public:
    static constexpr std::string_view LogKey = "stackable_item_blueprint_id";

    using StringId::StringId;
};

/// How many of a countable good somebody has.
struct StackableItemAmount {
    /// A negative amount throws `InvalidOperationException`.
    StackableItemAmount(StackableItemId id, int amount);
    /// What an inventory holds. Replay applies the spendings it is given as they are, so a replica, or a stored
    /// history, may hold less than nothing.
    [[nodiscard]] static StackableItemAmount Held(StackableItemId id, int amount);

    StackableItemId Id;
    int Amount;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const StackableItemAmount&) const = default;

private:
    struct Unchecked {};
    StackableItemAmount(StackableItemId id, int amount, Unchecked) : Id(std::move(id)), Amount(amount) {}
};

}  // namespace Korvath::Backend

template <>
struct std::hash<Korvath::Backend::ItemBlueprintId> {
    std::size_t operator()(const Korvath::Backend::ItemBlueprintId& id) const {
        return std::hash<std::string>()(id.Value());
    }
};
