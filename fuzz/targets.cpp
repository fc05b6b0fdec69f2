#include "targets.h"

#include <sstream>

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
#include "platform/files.h"
#include "support/temp_folder.h"

namespace Korvath::Fuzz {
namespace {

namespace Serializer = Backend::Serializer;

std::vector<Bytes> AssetFiles(std::initializer_list<const char*> folders) {
    std::vector<Bytes> files;
    for (const auto* folder : folders) {
        for (const auto& file : std::filesystem::directory_iterator(Engine::DefaultAssetRoot() / folder)) {
            if (file.is_regular_file()) {
                files.push_back(ToBytes(Files::Read(file)));
            }
        }
    }
    return files;
}

void ReadCatalog(ByteView input) {
    const Backend::CatalogPart part(Backend::CatalogPartId("all"), Backend::CatalogVersion(1),
                                    Serializer::CatalogFromBytes(input));
    (void)GameModel::KvtCatalog::Create(Backend::Catalog::FromParts({part}));
}

/// The type's name, a line break, and the body.
void ReadCommand(ByteView input) {
    const auto text = AsText(input);
    const auto typeName = text.substr(0, text.find('\n'));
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
    for (const auto& entry : reader.Entries()) {
        (void)Common::ZipHeaderReader::DataOffset(archive, entry);
    }
}

std::vector<Bytes> Archives() {
    const Testing::TempFolder folder;
    Testing::WriteZip(folder / "seed.zip", {{"assets/a.json", "{}"}, {"b", "text"}}, "a comment");
    return {ToBytes(Files::Read(folder / "seed.zip"))};
}

void ReadBundle(ByteView input) {
    std::istringstream file{std::string(AsText(input))};
    (void)Engine::AssetBundleContent::Deserialize(file).value();
}

std::vector<Bytes> Bundles() {
    return {ToBytes(Engine::AssetBundleContent{.Name = "seed", .Documents = {{"a", "{}"}}}.Serialize())};
}

void ShowTemplate(ByteView input) {
    Engine::Runtime runtime;
    App::RegisterGameTypes();
    const auto asset = Engine::Assets().Parse(AsText(input), "fuzz");
    if (const auto source = Engine::AssetLibrary::Cast<Engine::Template>(asset)) {
        source->Instantiate(nullptr);
        runtime.Step();
    }
}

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
    {"templates", ShowTemplate, [] { return AssetFiles({"ui/screens", "robots/models"}); }},
};

}  // namespace

bool Target::Accepts(ByteView input) const {
    try {
        Read(input);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::span<const Target> Targets() {
    return all;
}

}  // namespace Korvath::Fuzz
