/*
 * Converts the full and the trimmed manifest to JSON and back. The full form is written with all
 * its members, then Trim drops the empty ones; reading runs Untrim on a copy first, so that the
 * records have their usual members again. The trimmed form has short member names and refers to
 * other entries by index. Both share the helpers for download sources, custom info and checked
 * whole numbers, so a change to one of those affects both formats.
 */
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "platform/numbers.h"
#include "resources/assets/manifest/trimmed_manifest.h"

namespace Korvath::Resources {
namespace {

using Json = nlohmann::ordered_json;
using Trimmed = TrimmedResourceSystemManifest;

/// Null when it is absent.
const Json& Member(const Json& record, const char* name) {
    // Static because a reference to it is returned. A default-made value is JSON null, which
    // callers test for or go through as an empty range.
    static const Json absent;
    return record.contains(name) ? record.at(name) : absent;
}

// An absent or null member gives a default value, but one of the wrong type makes the library
// throw.
template <typename T>
T Read(const Json& record, const char* name) {
    const auto& value = Member(record, name);
    return value.is_null() ? T() : value.get<T>();
}

/// The library would convert a fraction or an overflow unchecked, so those are refused.
std::int64_t Whole(const Json& value, const char* name) {
    // The unsigned case is tested first, because the library counts unsigned values as integers
    // too. So 9223372036854775807 passes, while 9223372036854775808 and 1.5 are refused.
    const bool fits = value.is_number_unsigned() ? std::in_range<std::int64_t>(value.get<std::uint64_t>())
                                                 : value.is_number_integer();
    if (!fits) {
        throw FormatException(fmt::format("'{}' is no whole number: {}", name, value.dump()));
    }
    return value.get<std::int64_t>();
}

/// Zero when it is absent.
std::int64_t ReadWhole(const Json& record, const char* name) {
    const auto& value = Member(record, name);
    return value.is_null() ? 0 : Whole(value, name);
}

// An absent member gives an empty map, since the library goes through null as if it had no items.
// A value that isn't a string throws.
CustomInfoMap ReadCustomInfo(const Json& record, const char* name) {
    CustomInfoMap custom;
    for (const auto& [key, value] : Member(record, name).items()) {
        custom.Set(key, value.get<std::string>());
    }
    return custom;
}

std::vector<int> ReadIndexes(const Json& record, const char* name) {
    std::vector<int> indexes;
    for (const auto& value : Read<std::vector<Json>>(record, name)) {
        const auto index = Whole(value, name);
        // A whole number too big for an int becomes -1 and isn't dropped, so the list keeps its
        // length and order: 5, 3000000000 gives 5, -1. A fraction has already been refused by
        // Whole.
        indexes.push_back(std::in_range<int>(index) ? static_cast<int>(index) : -1);
    }
    return indexes;
}

void ReadSource(const Json& record, LoadableContent& content) {
    content.DownloadUrl = Read<std::string>(record, "DownloadUrl");
    content.SetHashCode(Read<std::string>(record, "HashCode"));
    // The setter is left alone when there is no MD5, so absence isn't turned into a value.
    if (!Member(record, "MD5").is_null()) {
        content.SetMD5(Read<std::string>(record, "MD5"));
    }
    content.CustomInfo = ReadCustomInfo(record, "CustomInfo");
}

// Null is accepted and gives an empty list, which lets a manifest without scenes be read.
std::vector<Trimmed::TrimmedAssetInfo> ReadTrimmedAssets(const Json& records) {
    std::vector<Trimmed::TrimmedAssetInfo> assets;
    for (const auto& record : records) {
        assets.push_back({Read<std::string>(record, "N"), ReadIndexes(record, "DI"), ReadCustomInfo(record, "I")});
    }
    return assets;
}

// With an empty map the member isn't created at all. Callers that want an empty object there have
// to put it in themselves.
Json WithCustomInfo(Json record, const char* name, const CustomInfoMap& custom) {
    for (const auto& [key, value] : custom) {
        record[name][key] = value;
    }
    return record;
}

// An empty list leaves no member behind, which keeps the trimmed form short.
Json WithList(Json record, const char* name, Json list) {
    if (!list.empty()) {
        record[name] = std::move(list);
    }
    return record;
}

Json WithSource(Json record, const LoadableContent& content) {
    record["DownloadUrl"] = content.DownloadUrl;
    record["HashCode"] = content.HashCode();
    record["MD5"] = content.MD5();
    return WithCustomInfo(std::move(record), "CustomInfo", content.CustomInfo);
}

/// In full; `Trim` leaves out what is empty.
template <typename Info>
Json WriteInfo(const Info& info) {
    return WithCustomInfo({{"Name", info.Name}, {"Dependencies", info.Dependencies}, {"CustomInfo", Json::object()}},
                          "CustomInfo", info.CustomInfo);
}

/// Calls `change` with each record of that map of the stored form, if it has the map.
template <typename Change>
void ForEachRecord(Json& stored, const char* map, Change change) {
    // Checked first, because indexing a missing member would create it.
    if (stored.contains(map)) {
        for (auto& [key, record] : stored[map].items()) {
            change(record);
        }
    }
}

// The library calls null, an empty object and an empty array empty. A number or a string never is,
// so only containers and nulls are removed.
void LeaveOutIfEmpty(Json& record, const char* name) {
    if (record.contains(name) && record[name].empty()) {
        record.erase(name);
    }
}

// A null member is replaced as well, so code that reads it afterwards finds a container of the
// right kind.
void PutBackIfAbsent(Json& record, const char* name, Json empty) {
    if (!record.contains(name) || record[name].is_null()) {
        record[name] = std::move(empty);
    }
}

Json WriteTrimmedAssets(const std::vector<Trimmed::TrimmedAssetInfo>& assets) {
    auto records = Json::array();
    for (const auto& asset : assets) {
        records.push_back(WithCustomInfo(WithList({{"N", asset.N}}, "DI", asset.DI), "I", asset.I));
    }
    return records;
}

}  // namespace

// Works in place, and Untrim is its counterpart: a member that may be left out here has to be put
// back there.
void ResourceSystemManifest::Trim(Json& stored) {
    ForEachRecord(stored, "BundleInfos", [](Json& bundle) { LeaveOutIfEmpty(bundle, "CustomInfo"); });
    for (const auto* map : {"AssetInfos", "SceneInfos"}) {
        ForEachRecord(stored, map, [](Json& info) {
            LeaveOutIfEmpty(info, "CustomInfo");
            LeaveOutIfEmpty(info, "Dependencies");
        });
    }
    // Only the scene map may go. AssetInfos and BundleInfos stay even when empty, because FromJson
    // demands them.
    LeaveOutIfEmpty(stored, "SceneInfos");
}

void ResourceSystemManifest::Untrim(Json& stored) {
    // Bundle records get no Dependencies, as they have none in the stored form.
    ForEachRecord(stored, "BundleInfos", [](Json& bundle) { PutBackIfAbsent(bundle, "CustomInfo", Json::object()); });
    PutBackIfAbsent(stored, "SceneInfos", Json::object());
    for (const auto* map : {"AssetInfos", "SceneInfos"}) {
        ForEachRecord(stored, map, [](Json& info) {
            PutBackIfAbsent(info, "CustomInfo", Json::object());
            PutBackIfAbsent(info, "Dependencies", Json::array());
        });
    }
}

Json ResourceSystemManifest::ToJson() const {
    Json json{{"AssetInfos", Json::object()}, {"BundleInfos", Json::object()}};
    for (const auto& [key, asset] : AssetInfos) {
        (json["AssetInfos"][key] = WriteInfo(asset))["GameAssetTypeTag"] = asset.GameAssetTypeTag;
    }
    for (const auto& [key, bundle] : BundleInfos) {
        auto& record = json["BundleInfos"][key] =
            WithSource({{"Name", bundle->Name}, {"AssetInfos", bundle->AssetInfos}, {"Size", bundle->Size}}, *bundle);
        // Emplace adds the empty object only if WithSource wrote no custom info, so existing
        // entries aren't overwritten.
        record.emplace("CustomInfo", Json::object());
    }
    json["SceneInfos"] = Json::object();
    for (const auto& [key, scene] : SceneInfos) {
        json["SceneInfos"][key] = WriteInfo(scene);
    }
    Trim(json);
    return json;
}

ResourceSystemManifest ResourceSystemManifest::FromJson(const Json& stored) {
    // Untrim changes what it is given, so it works on a copy and the caller's JSON stays as it
    // was.
    auto json = stored;
    Untrim(json);
    ResourceSystemManifest manifest;
    // Throws if the map is missing, unlike the scenes below, which are optional.
    for (const auto& [key, record] : json.at("AssetInfos").items()) {
        manifest.AssetInfos.Add(key, {Read<std::string>(record, "Name"), Read<std::string>(record, "GameAssetTypeTag"),
                                      Read<Keys>(record, "Dependencies"), ReadCustomInfo(record, "CustomInfo")});
    }
    for (const auto& [key, record] : Member(json, "SceneInfos").items()) {
        manifest.SceneInfos.Add(key, {Read<std::string>(record, "Name"), Read<Keys>(record, "Dependencies"),
                                      ReadCustomInfo(record, "CustomInfo")});
    }
    for (const auto& [key, record] : json.at("BundleInfos").items()) {
        const auto bundle =
            std::make_shared<BundleInfo>(Read<std::string>(record, "Name"), Read<Keys>(record, "AssetInfos"));
        // A bundle without a size gets zero, but a fraction or an overflowing number is refused.
        bundle->Size = ReadWhole(record, "Size");
        ReadSource(record, *bundle);
        manifest.BundleInfos.Add(key, bundle);
    }
    // Comes last, once all three maps are filled.
    manifest.Initialize();
    return manifest;
}

// Nothing is trimmed afterwards: the helpers leave out empty lists and custom info as they write.
// The four top-level members are present even when empty.
Json Trimmed::ToJson() const {
    Json json{{"AssetInfos", WriteTrimmedAssets(AssetInfos)},
              {"BundleInfos", Json::array()},
              {"SceneInfos", WriteTrimmedAssets(SceneInfos)},
              {"GATLastIndex", Json::object()}};
    for (const auto& bundle : BundleInfos) {
        // The bundle is passed a second time as the content whose address and hashes are added to
        // the record.
        json["BundleInfos"].push_back(WithSource({{"N", bundle.N}, {"AI", bundle.AI}, {"S", bundle.S}}, bundle));
    }
    for (const auto& [last, tag] : GATLastIndex) {
        // JSON member names are strings, so an index of 41 is written as "41" and FromJson parses
        // it back.
        json["GATLastIndex"][std::to_string(last)] = tag;
    }
    return json;
}

Trimmed Trimmed::FromJson(const Json& json) {
    Trimmed manifest;
    manifest.AssetInfos = ReadTrimmedAssets(json.at("AssetInfos"));
    manifest.SceneInfos = ReadTrimmedAssets(Member(json, "SceneInfos"));
    for (const auto& record : json.at("BundleInfos")) {
        // The one member of a bundle that must be there. Without this check, ReadIndexes would
        // take its absence for an empty list.
        RequireArgument(!Member(record, "AI").is_null(), "AI");
        // The reference holds only until the next element is added, so it mustn't be kept beyond
        // this round of the loop.
        auto& bundle = manifest.BundleInfos.emplace_back();
        bundle.N = Read<std::string>(record, "N");
        bundle.AI = ReadIndexes(record, "AI");
        bundle.S = ReadWhole(record, "S");
        ReadSource(record, bundle);
    }
    for (const auto& [key, tag] : Member(json, "GATLastIndex").items()) {
        // A key that can't be parsed as an int ends the whole read with a FormatException, so no
        // tag is lost silently.
        const auto last = Numbers::TryParseInt(key);
        manifest.GATLastIndex.Add(last ? *last : throw FormatException("A tag's index is no number."),
                                  tag.get<std::string>());
    }
    return manifest;
}

}  // namespace Korvath::Resources
