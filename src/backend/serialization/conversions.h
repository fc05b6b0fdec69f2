#pragma once

#include <span>

#include <google/protobuf/arena.h>

#include "backend/serialization/intern_pool.h"
#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "proto/domain/common.pb.h"

// What the conversions of this folder share. Other folders do not include it.
namespace Korvath::Backend::Serializer {

namespace Dto = Proto::Domain;

using TextPool = InternPool<std::string>;

/// The reading side of a string pool. A text that names many attributes becomes a path only once.
class TextDirectory {
public:
    explicit TextDirectory(const google::protobuf::RepeatedPtrField<std::string>& texts)
        : _texts(texts), _paths(texts.size()) {}

    // An index outside the pool throws `IndexOutOfRangeException`.
    [[nodiscard]] const std::string& operator[](int index) const;
    [[nodiscard]] const BundlePath& PathAt(int index) const;

private:
    const google::protobuf::RepeatedPtrField<std::string>& _texts;
    mutable std::vector<std::optional<BundlePath>> _paths;
};

/// An arena that takes its first block from the caller, mostly from its stack, so that the messages that fit it cost no
/// allocation of their own.
[[nodiscard]] google::protobuf::ArenaOptions FirstBlock(std::span<char> block);

/// Empty when the field is absent.
[[nodiscard]] Option<DateTimeOffset> ToInstant(bool isPresent, const Timestamp& dto);
/// An empty text is no locale.
[[nodiscard]] Option<Locale> ToLocale(const std::string& text);

namespace ToDtoConversions {

/// With a pool, each text of a value is interned before its path.
[[nodiscard]] Dto::Bundle ToDto(const ReadonlyBundle& bundle, TextPool* stringsPool);
[[nodiscard]] Dto::BundleValue ToDto(const BundleValue& value, TextPool* stringsPool);
/// Fill the message where it lies, so that one made on an arena takes all its parts from there.
void ToDto(const ReadonlyBundle& bundle, TextPool* stringsPool, Dto::Bundle& dto);
void ToDto(const BundleValue& value, TextPool* stringsPool, Dto::BundleValue& dto);
[[nodiscard]] Dto::PushTokenId ToDto(const PushTokenId& id);
void ToDto(const PushTokenId& id, Dto::PushTokenId& dto);
[[nodiscard]] Dto::ProfileAttributes ToDto(const ProfileAttributes& attributes);
// Enumerations cross by number, also numbers that one side has no name for.
inline Dto::ExperimentGroup ToDto(ExperimentGroup group) {
    return static_cast<Dto::ExperimentGroup>(group);
}

}  // namespace ToDtoConversions

namespace ToModelConversions {

[[nodiscard]] ReadonlyBundle ToModel(const Dto::Bundle& dto, const TextDirectory* stringsPool);
[[nodiscard]] BundlePath ToPath(const Dto::Bundle::Entry& entry, const TextDirectory* stringsPool);
[[nodiscard]] BundleValue ToModel(const Dto::BundleValue& dto, const TextDirectory* stringsPool);
[[nodiscard]] PushTokenId ToModel(const Dto::PushTokenId& dto);
/// A number that names no source yet becomes the source "unknown" from then on.
[[nodiscard]] CurrencySource GetCurrencySource(int source);

// clang-format off
inline ItemId ToModel(const Dto::ItemId& dto) { return ItemId::ValueOf(dto.value()); }
inline ItemBlueprintId ToModel(const Dto::ItemBlueprintId& dto) { return ItemBlueprintId::Unsafe(dto.value()); }
inline Currency ToModel(const Dto::Currency& dto) { return Currency(dto.value()); }
inline ExperimentId ToModel(const Dto::ExperimentId& dto) { return ExperimentId(dto.value()); }
inline TaskId ToModel(const Dto::TaskId& dto) { return TaskId(dto.value()); }
inline LootBoxId ToModel(const Dto::LootBoxId& dto) { return LootBoxId(dto.value()); }
inline StackableItemId ToModel(const Dto::StackableItemId& dto) { return StackableItemId(dto.value()); }
inline CatalogVersion ToModel(const Dto::CatalogVersion& dto) { return CatalogVersion(dto.value()); }
inline ExperimentGroup ToModel(Dto::ExperimentGroup group) { return static_cast<ExperimentGroup>(group); }
// clang-format on

}  // namespace ToModelConversions

}  // namespace Korvath::Backend::Serializer
