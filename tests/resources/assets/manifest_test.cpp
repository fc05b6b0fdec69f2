#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/text.h"
#include "resources/assets/manifest/trimmed_manifest.h"

namespace Korvath::Resources {
namespace {

using Json = nlohmann::ordered_json;

std::string Names(const AssetList& assets) {
    return Text::Join(assets, "", &AssetInfo::Name);
}

TEST(Manifest, WalksDiamondsAndCyclesDepthFirstAndOnce) {
    ResourceSystemManifest manifest;
    for (const auto& [name, needs] :
         {std::pair<std::string, Keys>{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d", "a"}}, {"d", {}}, {"e", {"lost"}}}) {
        manifest.AssetInfos.Add(name, {.Name = name, .Dependencies = needs});
    }
    ResourceSystemManifest::DependencyMap below;
    EXPECT_EQ(Names(manifest.GetAssetWithDependencies("a", &below)), "abdc");
    EXPECT_EQ(below.size(), 2u);
    EXPECT_EQ(Names(below.At(&manifest.AssetInfos.At("a"))), "bdc");
    EXPECT_EQ(Names(below.At(&manifest.AssetInfos.At("b"))), "d");
    EXPECT_THROW((void)manifest.GetAssetWithDependencies("e"), MissingObjectException);
    EXPECT_THROW((void)manifest.GetAssetWithDependencies("z"), KeyNotFoundException);
}

TEST(Manifest, SurvivesTheTrimmedFormWhoseIndexesAreChecked) {
    const auto full = Json::parse(R"({
        "AssetInfos": {"a": {"Name": "a", "Dependencies": ["b"], "GameAssetTypeTag": "T1"},
                       "b": {"Name": "b", "CustomInfo": {"k": "v"}, "GameAssetTypeTag": "T2"},
                       "c": {"Name": "c", "GameAssetTypeTag": "T1"}},
        "BundleInfos": {
            "b1": {"Name": "b1", "AssetInfos": ["a", "c"], "Size": 7, "DownloadUrl": "u", "HashCode": "1", "MD5": "m"},
            "b2": {"Name": "b2", "AssetInfos": ["b", "s"], "Size": 0, "DownloadUrl": "", "HashCode": "", "MD5": ""}},
        "SceneInfos": {"s": {"Name": "s", "Dependencies": ["c"]}}})");
    const auto stored = TrimmedResourceSystemManifest(ResourceSystemManifest::FromJson(full)).ToJson();
    EXPECT_EQ(stored["AssetInfos"].dump(), R"([{"N":"a","DI":[2]},{"N":"c"},{"N":"b","I":{"k":"v"}}])");
    EXPECT_EQ(stored["GATLastIndex"].dump(), R"({"1":"T1","2":"T2"})");
    EXPECT_EQ(stored["BundleInfos"][1]["AI"].dump(), "[2,3]");

    auto trimmed = TrimmedResourceSystemManifest::FromJson(stored);
    const auto restored = trimmed.GetFullManifest();
    EXPECT_EQ(nlohmann::json::parse(restored.ToJson().dump()), nlohmann::json::parse(full.dump()));
    EXPECT_EQ(restored.GetBundleByAssetName("S")->Name, "b2");

    for (const int index : {-1, 3}) {
        trimmed.AssetInfos[0].DI = {index};
        EXPECT_THROW((void)trimmed.GetFullManifest(), IndexOutOfRangeException);
    }
}

TEST(Manifest, IsStoredWithoutEmptyListsAndMapsAndReadWithThemBack) {
    ResourceSystemManifest manifest;
    manifest.AssetInfos.Add("a", {.Name = "a", .GameAssetTypeTag = "T"});
    manifest.BundleInfos.Add("b", std::make_shared<BundleInfo>("b", Keys{"a"}));
    auto stored = manifest.ToJson();
    EXPECT_EQ(stored.dump(), R"({"AssetInfos":{"a":{"Name":"a","GameAssetTypeTag":"T"}},)"
                             R"("BundleInfos":{"b":{"Name":"b","AssetInfos":["a"],"Size":0,"DownloadUrl":"",)"
                             R"("HashCode":"","MD5":""}}})");

    ResourceSystemManifest::Untrim(stored);
    EXPECT_EQ(stored["SceneInfos"], Json::object());
    EXPECT_EQ(stored["AssetInfos"]["a"]["Dependencies"], Json::array());
    EXPECT_EQ(stored["AssetInfos"]["a"]["CustomInfo"], Json::object());
    EXPECT_EQ(stored["BundleInfos"]["b"]["CustomInfo"], Json::object());
    ResourceSystemManifest::Trim(stored);
    EXPECT_EQ(stored, manifest.ToJson());
}

TEST(Manifest, RefusesSizesAndIndexesThatAreNoWholeNumbers) {
    for (const auto* bundle :
         {R"({"N": "b", "AI": [0.5]})", R"({"N": "b", "AI": [1e300]})", R"({"N": "b", "AI": [0], "S": 2.5})",
          R"({"N": "b", "AI": [0], "S": 18446744073709551615})"}) {
        const auto trimmed =
            Json::parse(fmt::format(R"({{"AssetInfos": [{{"N": "a"}}], "BundleInfos": [{}]}})", bundle));
        EXPECT_THROW((void)TrimmedResourceSystemManifest::FromJson(trimmed), FormatException) << bundle;
    }
    const auto full = Json::parse(R"({"AssetInfos": {}, "BundleInfos": {"b": {"Name": "b", "Size": -1e30}}})");
    EXPECT_THROW((void)ResourceSystemManifest::FromJson(full), FormatException);
}

}  // namespace
}  // namespace Korvath::Resources
