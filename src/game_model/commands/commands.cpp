/*
 * Turns a type name and a JSON body into a command object. Both functions walk the one constant
 * table `Kinds`, so the names listed are exactly those that can be read. A new command can't be
 * read until it has an entry there.
 */
#include "game_model/commands/commands.h"

#include "game_model/commands/developer_commands.h"

namespace Korvath::GameModel {

namespace {

struct CommandKind {
    std::string_view TypeName;
    std::unique_ptr<Backend::ICommand> (*Read)(std::string_view json);
};

// The lambda captures nothing, so it converts to the plain function pointer in `CommandKind` and
// the table can be built at compile time.
template <typename T>
constexpr CommandKind Kind{T::TypeName, [](std::string_view json) -> std::unique_ptr<Backend::ICommand> {
                               return std::make_unique<T>(Json::Read<T>(json));
                           }};

constexpr CommandKind Kinds[] = {
    Kind<InstallModuleCommand>,
    Kind<UnlockRobotCommand>,
    Kind<UpgradeRobotCommand>,
    Kind<ChangeNameCommand>,
    Kind<MarkLevelUpAsReadCommand>,
    Kind<UpdateBattleDefinitionCommand>,
    Kind<UpdateBattleFormationCommand>,
    Kind<UpdateBattleProgressCommand>,
    Kind<OpenLootBoxCommand>,
    Kind<CheatAddAllModulesCommand>,
    Kind<CheatAddAllShardsCommand>,
    Kind<CheatAddCurrencyCommand>,
    Kind<CheatAddExperienceCommand>,
    Kind<CheatAddModuleCommand>,
    Kind<CheatGrantBattleRewardCommand>,
    Kind<CheatLevelUpCommand>,
    Kind<CheatSetMaxLevelCommand>,
    Kind<CheatMaxUpgradeAllRobotsCommand>,
    Kind<CheatMaxUpgradeRobotCommand>,
    Kind<CheatUpgradeRobotNextLevelCommand>,
    Kind<CheatUnlockRobotCommand>,
    Kind<CheatUnlockAllRobotsCommand>,
    Kind<CheatResetAllBattleDataCommand>,
};

}  // namespace

std::unique_ptr<Backend::ICommand> ReadCommand(std::string_view typeName, std::string_view json) {
    for (const auto& kind : Kinds) {
        // Names must match exactly, case included. The body is parsed only after a match, so an
        // unknown name gives null even with broken JSON.
        if (kind.TypeName == typeName) {
            return kind.Read(json);
        }
    }
    return nullptr;
}

// The views point at the `TypeName` constants, so they outlive the returned vector.
std::vector<std::string_view> CommandTypeNames() {
    std::vector<std::string_view> names;
    for (const auto& kind : Kinds) {
        names.push_back(kind.TypeName);
    }
    return names;
}

}  // namespace Korvath::GameModel
