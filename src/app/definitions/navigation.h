#pragma once

#include "bindings/reactive.h"
#include "platform/cancellation.h"
#include "platform/enum_names.h"
#include "platform/task.h"

namespace Korvath::App {

KORVATH_ENUM(SceneDefinition, Meta, Battle, Bootstrap);

KORVATH_ENUM(ScreenDefinition, Undefined, Home, Shop, AbilityDraft, SelectRobot, BattleFormation, SelectRobotBattle,
             Hangar, RobotInfo, SelectMode, MatchSelectRobots, BattleEnemy, PostCombat, LevelUp);

KORVATH_ENUM(PopupDefinition, None = 0, RobotInfo = 2, TechnologyInfoPopup = 3, PostCombat = 6, TechnicalPostCombat,
             SelectModule, LeaveBattle, Gdpr, TechnologyTutor, RobotClassInfo, ErrorPopup, UniversalDescriptionPopup);

/// Shows one screen at a time, and signals when a new one is attached.
///
/// Each request destroys the current screen before it returns, and goes on whether or not its task is awaited; see
/// `Forget`. The task ends when the new screen is attached, or when it is clear that there will be none.
class IScreenService : public Bindings::IReactive {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IScreenService";

    /// Forgets the history.
    virtual Task<> ShowDefault(CancellationToken token = {}) = 0;
    virtual Task<> ShowPrevious(CancellationToken token = {}) = 0;
    virtual Task<> ShowScreen(ScreenDefinition definition, CancellationToken token = {}) = 0;

    /// False while a screen is loading.
    [[nodiscard]] virtual bool IsDefaultScreen() const = 0;
};

}  // namespace Korvath::App
