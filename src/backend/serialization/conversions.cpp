/*
 * Converts the parts that catalogs, events and profiles share: bundles and their values, paths,
 * push tokens and profile attributes. Given a TextPool, the writing side replaces texts and paths
 * by indices, and without one it stores them in full. The reading side goes by the form it finds
 * in the message and needs a TextDirectory as soon as it meets an index. The ToDto overloads that
 * return a message wrap those that fill one in place.
 */
#include "backend/serialization/conversions.h"

#include <fmt/core.h>

#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Backend::Serializer {

const std::string& TextDirectory::operator[](int index) const {
    // With 3 texts, 0 to 2 are valid, while -1 and 3 throw. An index field left out reads as 0, so
    // it names the first text, or throws when the pool is empty.
    if (index < 0 || index >= _texts.size()) {
        throw IndexOutOfRangeException(fmt::format("A pool of {} texts has no text {}.", _texts.size(), index));
    }
    return _texts[index];
}

const BundlePath& TextDirectory::PathAt(int index) const {
    // This lookup also checks the index for _paths, which has as many slots as there are texts.
    const auto& text = (*this)[index];
    auto& path = _paths[index];
    // The slot is filled on first use, although the method is const, so threads must not share a
    // directory without a lock. The slots are never added or removed, so a returned reference
    // holds as long as the directory.
    return path ? *path : path.emplace(text);
}

// The arena does not own this block. The caller must keep it alive longer than the arena and
// aligned as protobuf asks.
google::protobuf::ArenaOptions FirstBlock(std::span<char> block) {
    google::protobuf::ArenaOptions options;
    options.initial_block = block.data();
    options.initial_block_size = block.size();
    return options;
}

Option<DateTimeOffset> ToInstant(bool isPresent, const Timestamp& dto) {
    // An absent message field reads as a default one and would give a real but wrong instant,
    // hence the separate flag.
    return isPresent ? Some(DateTimeOffset{ToModel(dto)}) : None;
}

Option<Locale> ToLocale(const std::string& text) {
    return text.empty() ? None : Some(Locale(text));
}

// The caller's mutable_ call has already selected the kind of array, so an empty vector is read
// back as an empty array and not as a missing value.
template <typename TMessage, typename T>
static void SetArray(TMessage* dto, const std::vector<T>& values) {
    dto->mutable_value()->Add(values.begin(), values.end());
}

static void SetTexts(Dto::BundleValue& dto, const std::vector<std::string>& texts, TextPool* stringsPool) {
    if (stringsPool) {
        SetArray(dto.mutable_string_idx_array(),
                 ToVector(texts, [&](auto& text) { return stringsPool->Intern(text); }));
    } else {
        SetArray(dto.mutable_string_array(), ToVector(texts, WireText));
    }
}

Dto::BundleValue ToDtoConversions::ToDto(const BundleValue& value, TextPool* stringsPool) {
    Dto::BundleValue dto;
    ToDto(value, stringsPool, dto);
    return dto;
}

// Some types merge on the way. An int is stored as a long, so 7 comes back as a 64-bit 7, and a
// vector of ints as a vector of 64-bit numbers. A point in time is stored as UTC ticks, without
// its offset.
void ToDtoConversions::ToDto(const BundleValue& value, TextPool* stringsPool, Dto::BundleValue& dto) {
    std::visit(Overloaded{
                   [&](int number) { dto.set_long_(number); },
                   [&](std::int64_t number) { dto.set_long_(number); },
                   [&](double number) { dto.set_double_(number); },
                   [&](bool flag) { dto.set_bool_(flag); },
                   [&](const std::string& text) {
                       stringsPool ? dto.set_string_idx(stringsPool->Intern(text)) : dto.set_string(WireText(text));
                   },
                   [&](TimeSpan span) { *dto.mutable_duration() = ToDto(span); },
                   [&](DateTimeOffset time) { dto.set_date_time(time.Utc().Ticks); },
                   [&](const Bytes& bytes) { dto.set_byte_array(std::string(bytes.begin(), bytes.end())); },
                   [&](const std::vector<int>& numbers) { SetArray(dto.mutable_long_array(), numbers); },
                   [&](const std::vector<std::int64_t>& numbers) { SetArray(dto.mutable_long_array(), numbers); },
                   [&](const std::vector<double>& numbers) { SetArray(dto.mutable_double_array(), numbers); },
                   [&](const std::vector<bool>& flags) { SetArray(dto.mutable_bool_array(), flags); },
                   [&](const std::vector<std::string>& texts) { SetTexts(dto, texts, stringsPool); },
                   [&](const std::vector<TimeSpan>& spans) {
                       // Durations are messages themselves, so they are converted before they are
                       // added.
                       SetArray(dto.mutable_duration_array(),
                                ToVector(spans, [](TimeSpan span) { return ToDto(span); }));
                   },
               },
               value.AsObject());
}

Dto::Bundle ToDtoConversions::ToDto(const ReadonlyBundle& bundle, TextPool* stringsPool) {
    Dto::Bundle dto;
    ToDto(bundle, stringsPool, dto);
    return dto;
}

void ToDtoConversions::ToDto(const ReadonlyBundle& bundle, TextPool* stringsPool, Dto::Bundle& dto) {
    for (const auto& [path, value] : bundle) {
        auto& entry = *dto.add_entries();
        // The value goes first, which fixes the order in which texts enter the pool. Changing it
        // would give the same bundle other indices.
        ToDto(value, stringsPool, *entry.mutable_value());
        if (stringsPool) {
            entry.set_path_string_idx(stringsPool->Intern(path.Value()));
        } else {
            entry.set_path_string(WireText(path.Value()));
        }
    }
}

// An index means nothing without its pool, so data written with a pool cannot be read without one.
// The message tells which kind of field needed it.
static const TextDirectory& PoolFor(const char* missingPoolMessage, const TextDirectory* stringsPool) {
    if (!stringsPool) {
        throw ArgumentNullException(missingPoolMessage, "stringsPool");
    }
    return *stringsPool;
}

template <typename T>
static std::vector<T> Copy(const auto& array) {
    return std::vector<T>(array.value().begin(), array.value().end());
}

// Texts arrive in full or as indices, and both give the same kind of value. Numbers come back as
// 64-bit or double.
BundleValue ToModelConversions::ToModel(const Dto::BundleValue& dto, const TextDirectory* stringsPool) {
    switch (dto.value_case()) {
        using enum Dto::BundleValue::ValueCase;
        case kString: return dto.string();
        case kLong: return dto.long_();
        case kDouble: return dto.double_();
        case kBool: return dto.bool_();
        case kDuration: return ToTimeSpan(dto.duration());
        case kStringArray: return Copy<std::string>(dto.string_array());
        case kLongArray: return Copy<std::int64_t>(dto.long_array());
        case kDoubleArray: return Copy<double>(dto.double_array());
        case kBoolArray: return Copy<bool>(dto.bool_array());
        case kDurationArray: return ToVector(dto.duration_array().value(), ToTimeSpan);
        case kDateTime: return DateTimeOffset{DateTime::FromTicks(dto.date_time())};
        case kStringIdx:
            return PoolFor("Bundle value type is StringIdx but strings pool is null", stringsPool)[dto.string_idx()];
        case kStringIdxArray: {
            // The pool is fetched before the loop, so an array of indices without a pool throws
            // even when it is empty.
            const auto& pool = PoolFor("Bundle value type is StringIdxArray but strings pool is null", stringsPool);
            return ToVector(dto.string_idx_array().value(), [&](int index) { return pool[index]; });
        }
        case kByteArray: return ToBytes(dto.byte_array());
        case VALUE_NOT_SET: break;
    }
    // Reached when no kind is set, which includes a kind that the parser's schema does not know.
    throw ArgumentException(fmt::format("Unsupported bundle value (dto={})", TextForm(dto)));
}

// Tries the two obsolete fields before the current ones, so older data stays readable. ToDto fills
// just the last two forms.
BundlePath ToModelConversions::ToPath(const Dto::Bundle::Entry& entry, const TextDirectory* stringsPool) {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    if (entry.has_path_obsolete()) {
        return entry.path_obsolete().value();
    }
    // This field has no has_ flag in use here, so an empty text counts as not set.
    if (!entry.path_str_obsolete().empty()) {
        return entry.path_str_obsolete();
    }
#pragma clang diagnostic pop
    if (entry.has_path_string()) {
        return entry.path_string();
    }
    if (entry.has_path_string_idx()) {
        return PoolFor("Bundle path type is StringIdx but strings pool is null", stringsPool)
            .PathAt(entry.path_string_idx());
    }
    throw OrvaneException("Unsupported bundle path type: None");
}

ReadonlyBundle ToModelConversions::ToModel(const Dto::Bundle& dto, const TextDirectory* stringsPool) {
    // Skips building a map for the common default message, which has no entries.
    if (dto.entries().empty()) {
        return {};
    }
    BundleMap values;
    for (const auto& entry : dto.entries()) {
        const auto path = ToPath(entry, stringsPool);
        // An entry must have a value, while the pool is needed only if the path or the value holds
        // an index.
        values.Add(path, ToModel(REQUIRED(entry, value), stringsPool));
    }
    return ReadonlyBundle(std::move(values));
}

Dto::PushTokenId ToDtoConversions::ToDto(const PushTokenId& id) {
    Dto::PushTokenId dto;
    ToDto(id, dto);
    return dto;
}

void ToDtoConversions::ToDto(const PushTokenId& id, Dto::PushTokenId& dto) {
    // The service type crosses as a number; ToModel casts it back the same way.
    dto.set_service_type(static_cast<Dto::PushServiceType>(id.PushServiceType));
    dto.set_device_registration_token(WireText(id.DeviceRegistrationToken));
}

PushTokenId ToModelConversions::ToModel(const Dto::PushTokenId& dto) {
    return {static_cast<PushTokenType>(dto.service_type()), dto.device_registration_token()};
}

CurrencySource ToModelConversions::GetCurrencySource(int source) {
    return CurrencySource::GetOrRegister(source);
}

Dto::ProfileAttributes ToDtoConversions::ToDto(const ProfileAttributes& attributes) {
    Dto::ProfileAttributes dto;
    if (attributes.PushToken) {
        *dto.mutable_push_token() = ToDto(*attributes.PushToken);
    }
    // A missing locale leaves the text empty, and ToLocale turns that back into None.
    if (attributes.Locale) {
        dto.set_locale(WireText(attributes.Locale->Value()));
    }
    return dto;
}

Bytes BundleToBytes(const ReadonlyBundle& bundle) {
    // A bundle on its own has no list of texts to point into, so its texts are written in full.
    // BundleFromBytes passes no pool for the same reason.
    return Write(ToDto(bundle, nullptr));
}

ReadonlyBundle BundleFromBytes(ByteView bytes) {
    google::protobuf::Arena arena;
    return ToModel(Parse<Dto::Bundle>(arena, bytes), nullptr);
}

Bytes ProfileAttributesToBytes(const ProfileAttributes& attributes) {
    return Write(ToDto(attributes));
}

ProfileAttributes ProfileAttributesFromBytes(ByteView bytes) {
    Dto::ProfileAttributes dto;
    ParseInto(dto, bytes);
    // The token is converted only if it is present, so a profile without one gets None and not an
    // empty token.
    return {dto.has_push_token() ? Some(ToModel(dto.push_token())) : None, ToLocale(dto.locale())};
}

}  // namespace Korvath::Backend::Serializer
