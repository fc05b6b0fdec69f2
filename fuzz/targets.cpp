/*
 * Lists the readers that are fuzzed, each with the seeds to start from. A reader takes raw bytes,
 * parses them and then uses the result much as the game would, so that faults behind the parser
 * show up too. It refuses input by throwing, which Target::Accepts turns into false. The traffic
 * and command readers share one recorded server session, whereas the bundle and template readers
 * start an engine runtime for each input.
 */
#include "targets.h"

#include <sstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/startup/game.h"
#include "backend/serialization/serializer.h"
#include "bindings/scripting/evaluator.h"
#include "bindings/scripting/json_reader.h"
#include "common/support/zip_writer.h"
#include "common/zip_header_reader.h"
#include "engine/assets/asset_bundle.h"
#include "engine/runtime.h"
#include "engine/scene/stage.h"
#include "game_model/catalog/kvt_catalog.h"
#include "game_model/commands/commands.h"
#include "gateway_traffic.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "resources/assets/manifest/trimmed_manifest.h"
#include "resources/localization/language_provider.h"
#include "resources/resource_creator.h"
#include "support/temp_folder.h"

namespace Korvath::Fuzz {
namespace {

namespace Serializer = Backend::Serializer;

std::vector<Bytes> AssetFiles(std::initializer_list<const char*> folders) {
    std::vector<Bytes> files;
    for (const auto* folder : folders) {
        // Only files directly in the folder are taken, in no fixed order, so a seed's position may
        // differ between machines. A missing folder throws.
        for (const auto& file : std::filesystem::directory_iterator(Engine::DefaultAssetRoot() / folder)) {
            if (file.is_regular_file()) {
                files.push_back(ToBytes(Files::Read(file)));
            }
        }
    }
    return files;
}

// The input stands as the only part of a catalog, and building the game's catalog from it goes
// beyond mere decoding.
void ReadCatalog(ByteView input) {
    const Backend::CatalogPart part(Backend::CatalogPartId("all"), Backend::CatalogVersion(1),
                                    Serializer::CatalogFromBytes(input));
    (void)GameModel::KvtCatalog::Create(Backend::Catalog::FromParts({part}));
}

/// The type's name, a line break, and the body.
void ReadCommand(ByteView input) {
    const auto text = AsText(input);
    const auto typeName = text.substr(0, text.find('\n'));
    // "Name\n{}" gives the name "Name" and the body "\n{}", whose leading line break is white
    // space to JSON. Without a line break the whole text is the name and the body is empty. When
    // no command comes back, nothing runs and the input counts as accepted.
    if (const auto command = GameModel::ReadCommand(typeName, text.substr(typeName.size()))) {
        RecordedTraffic().Execute(*command);
    }
}

void RunScript(ByteView input) {
    using namespace Bindings::Scripting;
    // A script may loop for ever, and a delay needs an engine.
    Evaluator evaluator({CoreModules::All & ~(CoreModules::Loops | CoreModules::Async), true});
    (void)evaluator.Evaluate(JsonExtensions::Parse<Node>(AsText(input)));
}

std::vector<Bytes> Scripts() {
    return {ToBytes(R"(["if", ["all", [">", ["+", 1, 2.5], 3], ["not", false]], ["str", 1], ["int", ":2"]])"),
            ToBytes(R"(["do", ["def", "x", 7], ["set", "x", ["/", ["*", "x", 3], 2]], ["==", "x", ["-", 3]]])"),
            ToBytes(R"(["do", ["def", "l", ["list", 1, 2]], ["when", ["is-defined", "l"], ["float", ":1.5"]]])")};
}

void ReadArchive(ByteView input) {
    std::istringstream archive{std::string(AsText(input))};
    const Common::ZipHeaderReader reader(archive);
    // Listing the entries is not enough: finding where an entry's data starts goes back to the
    // stream, with values that came from the input.
    for (const auto& entry : reader.Entries()) {
        (void)Common::ZipHeaderReader::DataOffset(archive, entry);
    }
}

std::vector<Bytes> Archives() {
    const Testing::TempFolder folder;
    Testing::WriteZip(folder / "seed.zip", {{"assets/a.json", "{}"}, {"b", "text"}}, "a comment");
    // The archive is read into memory before the folder goes out of scope.
    return {ToBytes(Files::Read(folder / "seed.zip"))};
}

/// False when the action refused.
bool Attempt(const std::function<void()>& action) {
    // Only standard exceptions count as a refusal. Anything else that is thrown passes through and
    // is seen as a finding.
    try {
        action();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// A body without the file's header gets a true one, so that the reader goes past the digest to the content.
void ReadBundle(ByteView input) {
    constexpr std::string_view mark = "KVTBUNDLE1";
    auto file = std::string(AsText(input));
    if (!file.starts_with(mark)) {
        // A body of 300 bytes gets the mark, then "0000000300", then the hex MD5 of the body, then
        // the body itself. Input that already starts with the mark is left alone, so damaged
        // headers are tried as well.
        file = fmt::format("{}{:010}{}{}", mark, file.size(), ToHex(Crypto::Md5(input)), file);
    }
    std::istringstream stream(file);
    auto content = Engine::AssetBundleContent::Deserialize(stream).value();

    // The runtime is made before the bundle and therefore outlives it, and the game's types are
    // registered before any asset is loaded.
    Engine::Runtime runtime;
    App::RegisterGameTypes();
    Engine::AssetBundle bundle(std::move(content));
    for (const auto& name : bundle.AssetNames()) {
        // Each load is attempted on its own, so one bad asset doesn't keep the others from being
        // tried.
        Attempt([&] { (void)bundle.LoadAsset(name); });
    }
    for (const auto& name : bundle.SceneNames()) {
        Attempt([&] { (void)Engine::Scenes().LoadScene(name); });
        // The step lies outside the attempt: it runs even after a scene that failed to load, and
        // an exception from it refuses the whole input.
        runtime.Step();
    }
}

/// A bundle file, and the content of one that holds a screen and a scene of the game.
std::vector<Bytes> Bundles() {
    const auto file = [](const char* name) { return Files::Read(Engine::DefaultAssetRoot() / name); };
    const Engine::AssetBundleContent content{
        .Name = "seed",
        .Documents = {{"ui/screens/draft_hangar", file("ui/screens/draft_hangar.json")}},
        .Scenes = {{"Meta", file("scenes/Meta.json")}}};
    const auto serialized = content.Serialize();
    // The second seed starts at the first brace and so lacks the header. ReadBundle adds a
    // matching one, which lets changes to the body get past the digest.
    return {ToBytes(serialized), ToBytes(serialized.substr(serialized.find('{')))};
}

/// What the game asks of a manifest that it has loaded.
void UseManifest(const Resources::ResourceSystemManifest& manifest) {
    for (const auto& [key, asset] : manifest.AssetInfos) {
        // A new map for each asset keeps the dependencies found for one from affecting the walk of
        // the next.
        Resources::ResourceSystemManifest::DependencyMap dependencies;
        Attempt([&] { (void)manifest.GetAssetWithDependencies(key, &dependencies); });
        Attempt([&] { (void)manifest.GetBundleByAssetName(key); });
    }
    for (const auto& [key, scene] : manifest.SceneInfos) {
        Attempt([&] { (void)manifest.GetSceneDependencies(scene); });
    }
    // Trimming and writing out go through the whole manifest once more, and the text is thrown
    // away.
    Attempt([&] { (void)Resources::TrimmedResourceSystemManifest(manifest).ToJson().dump(); });
}

/// Null when the document is refused.
template <typename Manifest>
std::shared_ptr<Manifest> ReadAs(ByteView input) {
    std::shared_ptr<Manifest> manifest;
    Attempt([&] {
        // The cast isn't checked at run time. It relies on the creator for a Manifest making an
        // object of just that type. If Create throws, the pointer stays null.
        manifest = std::static_pointer_cast<Manifest>(Resources::JSONResourceCreator<Manifest>().Create(input).Object);
    });
    return manifest;
}

/// Reads the document as each kind of manifest. Throws if it is none.
void ReadManifest(ByteView input) {
    using namespace Resources;
    const auto languages = ReadAs<LocalizationManifest>(input);
    const auto full = ReadAs<ResourceSystemManifest>(input);
    const auto trimmed = ReadAs<TrimmedResourceSystemManifest>(input);
    if (full) {
        UseManifest(*full);
    }
    if (trimmed) {
        // A trimmed manifest is expanded first, so both forms go through the same use. An
        // exception while expanding isn't caught here and refuses the input.
        UseManifest(trimmed->GetFullManifest());
    }
    if (!languages && !full && !trimmed) {
        throw FormatException("It is no manifest.");
    }
}

std::vector<Bytes> Manifests() {
    Resources::ResourceSystemManifest manifest;
    // The scout needs the spark, which lies in the other bundle, and the hangar scene needs the
    // scout. The seed thus has dependencies within a bundle and across two.
    manifest.AssetInfos.Add("robots/scout", {"robots/scout", "Robot", {"effects/spark"}, {{"lod", "2"}}});
    manifest.AssetInfos.Add("effects/spark", {"effects/spark", "Effect", {}, {}});
    manifest.SceneInfos.Add("hangar", {"hangar", {"robots/scout"}, {}});
    for (const auto& [name, assets] : {std::pair<std::string, Resources::Keys>{"units", {"robots/scout", "hangar"}},
                                       {"effects", {"effects/spark"}}}) {
        const auto bundle = std::make_shared<Resources::BundleInfo>(name, assets);
        bundle->DownloadUrl = "https://content.korvath.invalid/" + name;
        bundle->SetHashCode("3");
        bundle->Size = 4096;
        manifest.BundleInfos.Add(name, bundle);
    }
    // Called once all assets, scenes and bundles are in, and before either form is written out.
    manifest.Initialize();
    auto seeds = AssetFiles({"streaming/customloadablecontents"});
    seeds.push_back(ToBytes(manifest.ToJson().dump()));
    seeds.push_back(ToBytes(Resources::TrimmedResourceSystemManifest(manifest).ToJson().dump()));
    return seeds;
}

void ShowTemplate(ByteView input) {
    Engine::Runtime runtime;
    App::RegisterGameTypes();
    const auto asset = Engine::Assets().Parse(AsText(input), "fuzz");
    // Input that parses to something other than a template is accepted without being shown.
    if (const auto source = Engine::AssetLibrary::Cast<Engine::Template>(asset)) {
        source->Instantiate(nullptr);
        runtime.Step();
    }
}

// Seeds are functions, so building this table neither starts the recorded server nor reads a file;
// that waits until a target's seeds are asked for. The player and event readers also write back
// what they read, which runs the serializer over values that came from the input.
const Target all[]{
    {"requests", [](ByteView input) { RecordedTraffic().Serve(input); }, [] { return RecordedTraffic().Requests; }},
    {"responses", ReadAsEveryAnswer, [] { return RecordedTraffic().Responses; }},
    {"catalog", ReadCatalog, [] { return std::vector<Bytes>{RecordedTraffic().Catalog}; }},
    {"player", [](ByteView input) { (void)Serializer::PlayerToBytes(Serializer::PlayerFromBytes(input)); },
     [] { return std::vector<Bytes>{RecordedTraffic().Player}; }},
    {"events", [](ByteView input) { (void)Serializer::EventsToBytes(Serializer::EventsFromBytes(input, {})); },
     [] { return RecordedTraffic().Events; }},
    {"commands", ReadCommand, [] { return RecordedTraffic().Commands; }},
    {"scripts", RunScript, Scripts},
    {"archives", ReadArchive, Archives},
    {"bundles", ReadBundle, Bundles},
    {"manifests", ReadManifest, Manifests},
    {"templates", ShowTemplate, [] { return AssetFiles({"ui/screens", "robots/models"}); }},
};

}  // namespace

bool Target::Accepts(ByteView input) const {
    return Attempt([&] { Read(input); });
}

std::span<const Target> Targets() {
    // The span points into a table that lasts as long as the program, so callers may keep pointers
    // to its targets.
    return all;
}

}  // namespace Korvath::Fuzz
