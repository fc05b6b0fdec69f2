/*
 * Loads a folder of JSON files into a KvtCatalog and refuses one that is broken. Load reads the
 * texts within a size limit, derives one version from all of them, parses each file into a part,
 * joins the parts and runs ReferenceCheck on the result. The check throws at the first fault it
 * finds, and Load adds the folder to the message. A catalog is therefore returned only when these
 * checks have passed.
 */
#include "host/server/catalog/catalog_files.h"

#include <map>

#include "game_model/rules/loot_boxes.h"
#include "host/server/catalog/part_reader.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Server::CatalogFiles {

using namespace Backend;
using namespace GameModel;

namespace {

using TextsByFile = std::map<std::filesystem::path, std::string>;

// Takes only the .json files directly in the folder, keyed by file name. The map sorts them, so
// neither the version nor the order of the parts depends on how the system lists the folder.
TextsByFile ReadFiles(const std::filesystem::path& folder) {
    TextsByFile files;
    std::uintmax_t total = 0;
    const auto count = [&](std::uintmax_t size) {
        total += size;
        if (total > MaxSize) {
            throw CatalogException("its files hold more than " + std::to_string(MaxSize) + " bytes");
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".json") {
            // Weighed before it is read, so that no file, nor a name that is no file at all, takes memory without
            // bound; and counted as read, should it have grown meanwhile.
            const auto size = std::filesystem::file_size(entry.path());
            count(size);
            auto& text = files[entry.path().filename()];
            text = Files::Read(entry.path());
            // Adds only the growth: a file weighed at 100 bytes and read as 150 counts 50 more.
            // One that shrank adds nothing, where a plain subtraction would wrap round to a huge
            // number.
            count(text.size() > size ? text.size() - size : 0);
        }
    }
    if (files.empty()) {
        throw CatalogException("it holds no .json file");
    }
    return files;
}

// The same names and texts give the same version; a renamed file changes the digest just as an
// edited one does.
CatalogVersion VersionOf(const TextsByFile& files) {
    Crypto::Digest digest(Crypto::Digest::Kind::Sha256);
    for (const auto& [name, text] : files) {
        digest.Append(AsBytes(name.native())).Append(AsBytes(text));
    }
    const auto bytes = digest.Finish();
    // Keeps 30 bits and adds 1, so the version runs from 1 to 1,073,741,824: it is never zero and
    // fits a signed 32-bit number. Leading bytes C0 00 00 05 lose their two top bits and give 6.
    return CatalogVersion(1 + ((bytes[0] & 0x3F) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]));
}

/// The range of a number among the settings, ends included.
struct SettingRange {
    const char* Key;
    double Least;
    double Most;
    // Only an Int64 will do then; a Double is refused even when it has no fraction.
    bool IsWhole;
};

// Beyond these the game would loop for ever, overflow or make no sense; an absent one takes its default.
constexpr SettingRange SettingRanges[] = {
    {KvtCatalog::PlayerNameTagLengthAttr, 1, 9, true},
    {"player/max_experience", 0, std::numeric_limits<int>::max(), true},
    {"robots/module-slots/amount", 0, 16, true},
    {"robots/perk_energy_per_kill", 0, 10'000, true},
    {"abilities/initial_global_cooldown", 0, 3'600, true},
    {"battle/max_robots_count", 1, 200, true},
    {"robots/reaggro_period", 0, 3'600, false},
    {"robots/reaggro_delay", 0, 3'600, false},
    {"robots/armor_coefficient", 0, 100, false},
    {"robots/min_armor_damage_mult", 0, 1, false},
    {"robots/critchancecap", 0, 1, false},
    {"robots/deflect_chance_cap", 0, 1, false},
    {"robots/debuff_resist_coef", 0, 100, false},
    {"technology/advantage_multiplier", 0, 100, false},
    {"abilities/auto_perks_delay", 0, 3'600, false},
};

/// The longest text of a name that the catalog makes: a new player's prefix, or a bot's nickname.
constexpr int MaxNameLength = 16;

/// Finds the ids that would otherwise fail only when some player reaches them.
class ReferenceCheck {
public:
    // Keeps references alone, so the catalog must outlive the check.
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
            // A level without a defeat reward gives an empty id, which CheckBox lets through.
            CheckBox(level.Id.Value(), DefeatReward(_catalog, level.LevelNumber));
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

    /// Names the file that sets the key, so that the message says where to look.
    [[nodiscard]] std::string PlaceOf(const char* key) const {
        for (const auto& part : _raw.Parts()) {
            if (part.Settings().GetOptional(key)) {
                return part.Id().Value() + ".json: settings: " + key;
            }
        }
        return std::string("settings: ") + key;
    }

    // Always throws, so the callers go on only with a value that passed.
    void Refuse(const char* key, const std::string& fault) const {
        throw CatalogException(PlaceOf(key) + ": " + fault);
    }

    void CheckRanges() const {
        for (const auto& [key, least, most, isWhole] : SettingRanges) {
            const auto value = _raw.Settings().GetOptional(key);
            if (!value) {
                continue;
            }
            const auto type = value->UnderlyingType();
            // A whole number is welcome everywhere, a Double only where fractions are allowed. The
            // type is settled before AsDouble reads the value.
            if (type != BundleType::Int64 && (isWhole || type != BundleType::Double)) {
                Refuse(key, isWhole ? "expected a whole number" : "expected a number");
            }
            const double number = value->AsDouble();
            // The negation refuses NaN as well, since both of its comparisons are false.
            if (!(least <= number && number <= most)) {
                Refuse(key, "expected a number from " + Numbers::ToText(least) + " to " + Numbers::ToText(most) +
                                ", not " + Numbers::ToText(number));
            }
        }
    }

    /// Reads every list once, as the game would, so that none fails first in a player's login or battle.
    void CheckLists() const {
        const auto& settings = _catalog.Settings;
        // The list is read and thrown away; what counts is that a parse error comes out with its
        // key.
        const auto read = [&](const char* key, const auto& list) {
            try {
                (void)list();
            } catch (const std::exception& error) {
                Refuse(key, std::string("expected a list separated by commas: ") + error.what());
            }
        };
        read("robots/types", [&] { return settings.RobotsTypes(); });
        read("robots/module-slots/unlock-levels", [&] { return settings.RobotsModuleSlotUnlockLevels(); });
        // This list has been parsed once above, so a malformed one has already been reported under
        // its key.
        for (const int level : settings.RobotsModuleSlotUnlockLevels().value_or(std::vector<int>())) {
            if (level < 0) {
                Refuse("robots/module-slots/unlock-levels", "expected levels of 0 or more");
            }
        }
        // Counts code points, not bytes: 'Zoë' is 3 long, though it takes 4 bytes in UTF-8.
        if (Text::CountCodePoints(_catalog.PlayerNamePrefix) > MaxNameLength) {
            Refuse(KvtCatalog::PlayerNamePrefixAttr,
                   "expected at most " + std::to_string(MaxNameLength) + " characters");
        }
        for (const auto& nickname : settings.MmBotNicknames()) {
            // Spaces round a nickname, as after a comma, do not count.
            if (Text::CountCodePoints(Text::Trim(nickname)) > MaxNameLength) {
                Refuse("mm/bots_nicknames",
                       "expected names of at most " + std::to_string(MaxNameLength) + " characters");
            }
        }
    }

    void CheckSettings() const {
        CheckRanges();
        CheckLists();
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
        // The reward is JSON text within a setting, and went through its own check above before it
        // is parsed here.
        for (const auto& reward : Json::Read<Rewards>(settings.GauntletAdditionalReward())) {
            CheckBox("gauntlet/additional-reward", reward.LootBoxId);
        }
    }

    // An empty id means no ability and passes. A robot's perk is looked up among the abilities
    // too.
    void CheckAbility(const ItemBlueprintId& user, const std::string& id) const {
        Require(id.empty() || FindBy(_catalog.AbilityBlueprints, ItemBlueprintId(id), &AbilityBlueprint::Id),
                user.Value(), id);
    }

    void CheckBox(const std::string& user, const std::string& id) const {
        Require(id.empty() || _raw.FindLootBox(LootBoxId(id)), user, id);
    }

    // Each kind of thing is looked up in its own list, and an empty entry needs no lookup. There
    // is no catch-all, so a new kind does not compile until it is handled here.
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
                           // Only the start of the name is checked, so whatever follows the prefix
                           // passes.
                           Require(thing.Name.starts_with(LootBoxExtensions::ExperienceThing), box, thing.Name);
                       },
                   },
                   held);
    }

    const KvtCatalog& _catalog;
    const Catalog& _raw;
};

}  // namespace

// Returns an empty id both when no level has that number and when the level sets no defeat reward.
// Neither is an error: ReferenceCheck skips an empty id.
std::string DefeatReward(const KvtCatalog& catalog, int level) {
    const auto found = std::ranges::find(catalog.LevelBlueprints, level, &LevelBlueprint::LevelNumber);
    if (found == catalog.LevelBlueprints.end()) {
        return {};
    }
    return catalog.Raw->GetItemBlueprint(found->Id)->Attributes.GetString(DefeatRewardKey, "");
}

std::filesystem::path StarterFolder() {
    return KORVATH_CATALOG_FOLDER;
}

KvtCatalogPtr Load(const std::filesystem::path& folder) {
    try {
        const auto files = ReadFiles(folder);
        const auto version = VersionOf(files);
        std::vector<CatalogPart> parts;
        for (const auto& [name, text] : files) {
            // The file's stem becomes the part's id, 'robots.json' giving 'robots'; PlaceOf adds
            // the ending back to name the file. Every part bears the same version.
            parts.emplace_back(CatalogPartId(name.stem().native()), version, ReadPart(name.native(), text));
        }
        auto catalog = KvtCatalog::Create(Catalog::FromParts(std::move(parts)));
        ReferenceCheck(*catalog).Run();
        return catalog;
    } catch (const std::exception& error) {
        // Faults of the file system and the parser end here too, so callers meet one kind of
        // exception.
        throw CatalogException("The catalog in " + folder.string() + " is broken: " + error.what());
    }
}

}  // namespace Korvath::Server::CatalogFiles
