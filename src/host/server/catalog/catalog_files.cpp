#include "host/server/catalog/catalog_files.h"

#include <map>

#include "game_model/rules/loot_boxes.h"
#include "host/server/catalog/part_reader.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/overloaded.h"

namespace Korvath::Server::CatalogFiles {

using namespace Backend;
using namespace GameModel;

namespace {

using TextsByFile = std::map<std::filesystem::path, std::string>;

TextsByFile ReadFiles(const std::filesystem::path& folder) {
    TextsByFile files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json") {
            files[entry.path().filename()] = Files::Read(entry.path());
        }
    }
    if (files.empty()) {
        throw CatalogException("it holds no .json file");
    }
    return files;
}

CatalogVersion VersionOf(const TextsByFile& files) {
    Crypto::Digest digest(Crypto::Digest::Kind::Sha256);
    for (const auto& [name, text] : files) {
        digest.Append(AsBytes(name.native())).Append(AsBytes(text));
    }
    const auto bytes = digest.Finish();
    return CatalogVersion(1 + ((bytes[0] & 0x3F) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]));
}

/// Finds the ids that would otherwise fail only when some player reaches them.
class ReferenceCheck {
public:
    explicit ReferenceCheck(const KvtCatalog& catalog) : _catalog(catalog), _raw(*catalog.Raw) {}

    void Run() const {
        CheckSettings();
        for (const auto& robot : _catalog.RobotBlueprints) {
            CheckAbility(robot.Id, robot.PerkId);
            for (const auto& shard : robot.Price.Id) {
                Require(_raw.FindStackableItem(shard).IsExists(), robot.Id.Value(), shard.Value());
            }
        }
        for (const auto& module : _catalog.ModuleBlueprints) {
            CheckAbility(module.BlueprintId, module.AbilityId);
        }
        for (const auto& level : _catalog.LevelBlueprints) {
            CheckBox(level.Id.Value(), level.BattleRewardLootBoxId);
            CheckBox(level.Id.Value(), level.LevelUpLootBoxId);
        }
        for (const auto& box : _raw.LootBoxes()) {
            for (const auto& group : box->Groups) {
                for (const auto& entry : group.Entries) {
                    CheckThing(box->Id.Value(), entry.Thing);
                }
            }
        }
        if (_catalog.BotBlueprints.empty()) {
            throw CatalogException("it has no bot to fight");
        }
    }

private:
    static void Require(bool exists, const std::string& user, const std::string& id) {
        if (!exists) {
            throw CatalogException("'" + user + "' names the unknown '" + id + "'");
        }
    }

    void CheckSettings() const {
        const auto& settings = _catalog.Settings;
        for (const auto& fault : {settings.CheckSkirmishRatingReward(), settings.CheckGauntletAdditionalReward()}) {
            if (fault) {
                throw CatalogException(fault->ErrorMessage());
            }
        }
        for (const auto& id : settings.InitialRobots()) {
            Require(id.empty() || KvtCatalogExtensions::GetRobotBlueprint(_catalog, id), "robots/initial", id);
        }
        using Rewards = JsonArray<BattleRewards::GauntletAdditionalRewardEntry>;
        for (const auto& reward : Json::Read<Rewards>(settings.GauntletAdditionalReward())) {
            CheckBox("gauntlet/additional-reward", reward.LootBoxId);
        }
    }

    void CheckAbility(const ItemBlueprintId& user, const std::string& id) const {
        Require(id.empty() || FindBy(_catalog.AbilityBlueprints, ItemBlueprintId(id), &AbilityBlueprint::Id),
                user.Value(), id);
    }

    void CheckBox(const std::string& user, const std::string& id) const {
        Require(id.empty() || _raw.FindLootBox(LootBoxId(id)), user, id);
    }

    void CheckThing(const std::string& box, const ILootBoxThing& held) const {
        std::visit(Overloaded{
                       [](const LootBoxThingNothing&) {},
                       [&](const LootBoxThingCurrency& thing) {
                           Require(FindBy(_raw.Currencies(), thing.Currency, &CurrencyDescription::Currency), box,
                                   thing.Currency.Name());
                       },
                       [&](const LootBoxThingItem& thing) {
                           Require(_raw.FindItemBlueprint(thing.ItemId).IsExists(), box, thing.ItemId.Value());
                       },
                       [&](const LootBoxThingStackableItem& thing) {
                           Require(_raw.FindStackableItem(thing.ItemId).IsExists(), box, thing.ItemId.Value());
                       },
                       [&](const LootBoxThingCustom& thing) {
                           Require(thing.Name.starts_with(LootBoxExtensions::ExperienceThing), box, thing.Name);
                       },
                   },
                   held);
    }

    const KvtCatalog& _catalog;
    const Catalog& _raw;
};

}  // namespace

std::filesystem::path StarterFolder() {
    return KORVATH_CATALOG_FOLDER;
}

KvtCatalogPtr Load(const std::filesystem::path& folder) {
    try {
        const auto files = ReadFiles(folder);
        const auto version = VersionOf(files);
        std::vector<CatalogPart> parts;
        for (const auto& [name, text] : files) {
            parts.emplace_back(CatalogPartId(name.stem().native()), version, ReadPart(name.native(), text));
        }
        auto catalog = KvtCatalog::Create(Catalog::FromParts(std::move(parts)));
        ReferenceCheck(*catalog).Run();
        return catalog;
    } catch (const std::exception& error) {
        throw CatalogException("The catalog in " + folder.string() + " is broken: " + error.what());
    }
}

}  // namespace Korvath::Server::CatalogFiles
