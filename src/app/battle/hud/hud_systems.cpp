/*
 * Mirrors two groups of robots into bound collections: one gives health bars with status icons,
 * the other perk buttons. Each system declares its group in `Initialize`; on `Execute` it reads
 * the component arrays and hands the entities to `EntityItems::Follow`, which drops, makes and
 * updates rows. The index passed to the update joins a row to those arrays. Status icons form a
 * nested list with its own notification, and a perk click goes back to the world as a tag on the
 * robot.
 */
#include "app/battle/hud/hud_systems.h"

#include "app/match/battle_catalog.h"
#include "battle/abilities/components.h"
#include "battle/effects/status_effects.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"
#include "battle/robots/perk_energy.h"
#include "bindings/collection_extensions.h"
#include "ecs/world.h"
#include "platform/text.h"

namespace Korvath::App {

namespace {

using namespace Battle;
using Bindings::IViewModel;

/// By `InfluenceType`.
constexpr const char* InfluenceNames[] = {"Negative", "Positive", "Neutral"};

}  // namespace

// Looks the properties up once, when the row is made, so that later frames only write values.
RobotStatsSystem::RobotStatsViewModel::RobotStatsViewModel(Entity robot, std::shared_ptr<IViewModel> item)
    : RobotAnchor(*item),
      Lockable(std::dynamic_pointer_cast<Bindings::ILockableViewModel>(item)),
      Team(GetInteger(*item, RobotTeamId)),
      Durability(GetFloat(*item, RobotDurabilityId)),
      MaxDurability(GetFloat(*item, RobotMaxDurabilityId)),
      Shield(GetFloat(*item, RobotShieldId)),
      MaxShield(GetFloat(*item, RobotMaxShieldId)),
      StatusEffects(GetMutableCollection(*item, RobotStatusEffectsId)),
      StatusEffectsMaxAmount(GetInteger(*item, RobotStatusEffectsMaxAmountId)),
      StatusEffectsOverflow(GetBoolean(*item, RobotStatusEffectsOverflowId)) {
    // The entity's index, whereas a perk button carries the whole `Id`.
    GetInteger(*item, RobotId)->SetValue(robot.Index());
}

void RobotStatsSystem::Initialize() {
    // A robot that lacks one of these has no bar, and one that loses any of them has its bar
    // removed by the next `Follow`.
    _group = &CreateGroup()
                  .RequireManaged<RobotViewReference>()
                  .Require<Durability, Parameters::MaxDurability, Shield, Parameters::MaxShield, Team>()
                  .RequireBuffer<StatusEffectItem>();
}

void RobotStatsSystem::Execute() {
    const auto references = _group->GetManagedComponents<RobotViewReference>();
    const auto teams = _group->GetComponentsAccess<Team>();
    const auto durabilities = _group->GetComponentsAccess<Durability>();
    const auto maxDurabilities = _group->GetComponentsAccess<Parameters::MaxDurability>();
    const auto shields = _group->GetComponentsAccess<Shield>();
    const auto maxShields = _group->GetComponentsAccess<Parameters::MaxShield>();

    const auto make = [](Entity robot, std::shared_ptr<IViewModel> item) {
        return RobotStatsViewModel(robot, std::move(item));
    };
    // `i` is the robot's place in the group, not the item's place in the collection. The two
    // differ once robots have come and gone, so the arrays must be read by `i`.
    _items.Follow(_group->Entities(), make, [&](RobotStatsViewModel& item, int i) {
        bool haveEffectsChanged = false;
        {
            // Holds the item's changes back until the scope ends. An item that cannot be locked
            // gets an empty lock, and its values go out one by one.
            const auto lock = item.Lockable ? item.Lockable->Lock() : Bindings::DispatchLock();
            item.Team->SetValue(teams[i].Id);
            item.Durability->SetValue(durabilities[i].Value);
            item.MaxDurability->SetValue(maxDurabilities[i].Value);
            item.Shield->SetValue(shields[i].Value);
            item.MaxShield->SetValue(maxShields[i].Value);
            item.SetPosition(TryGetAnchorProjection(*_camera, *references[i]));
            haveEffectsChanged = ShowStatusEffects(item, _group->Entities()[i]);
        }
        // A list frees the icons it lost as soon as it has told its views. Told under the lock, they would hear of it
        // only after their icons were gone.
        if (haveEffectsChanged) {
            item.StatusEffects->Notify();
        }
    });
}

// An effect can come and go, in either order, between two frames. So the list follows what the robot carries, not the
// events.
bool RobotStatsSystem::ShowStatusEffects(RobotStatsViewModel& item, Entity robot) const {
    // Brings `listed` and the icons in line with the buffer in two passes, first removals, then
    // additions. Both lists change at the same index each time, since an icon is found only by its
    // position.
    const auto carried = World().GetBuffer<StatusEffectItem>(robot).Items();
    auto& listed = item.EffectsMap;
    bool hasChanged = false;

    // Goes backwards so that a removal shifts only places already visited. With A, B, C listed and
    // B gone, index 1 is removed and C moves there after it was checked.
    for (int i = static_cast<int>(listed.size()) - 1; i >= 0; --i) {
        if (std::ranges::count(carried, listed[i], &StatusEffectItem::EffectType) == 0) {
            listed.erase(listed.begin() + i);
            item.StatusEffects->Remove(i, 1);
            hasChanged = true;
        }
    }
    for (const auto& effect : carried) {
        // `listed` grows inside the loop, so an effect type carried twice gets one icon. Hidden
        // effects are skipped and never count towards the overflow.
        if (std::ranges::count(listed, effect.EffectType) > 0 ||
            !StatusEffects::GetIsVisible(World(), effect.EffectType)) {
            continue;
        }
        listed.push_back(effect.EffectType);
        Append(*item.StatusEffects, effect.EffectType, [this](ComponentType type, IViewModel& icon) {
            GetString(icon, StatusEffectId)->SetValue(std::string(StatusEffects::GetEffectName(World(), type)));
            // The enum value is the index into `InfluenceNames`, so a new or reordered
            // `InfluenceType` needs the same change there.
            GetString(icon, StatusEffectInfluenceTypeId)
                ->SetValue(InfluenceNames[static_cast<int>(StatusEffects::GetInfluenceType(World(), type))]);
        });
        hasChanged = true;
    }

    // The limit comes from the item and is only read here. With a limit of 4, four icons fit and a
    // fifth sets the flag.
    item.StatusEffectsOverflow->SetValue(item.StatusEffectsMaxAmount->Value() < item.StatusEffects->Length());
    return hasChanged;
}

void PerkViewSystem::Initialize() {
    // The view reference and team only narrow the group; `Execute` does not read them.
    _group = &CreateGroup()
                  .RequireTag<PlayerTag>()
                  .RequireManaged<RobotViewReference>()
                  .Require<Team, RobotDefinitionId, PerkEnergy, Parameters::PerkEnergyMax>();
}

void PerkViewSystem::Execute() {
    const auto energies = _group->GetComponentsAccess<PerkEnergy>();
    const auto maxEnergies = _group->GetComponentsAccess<Parameters::PerkEnergyMax>();
    const auto isReady = _group->HasTags<PerkReadyForLaunchTag>();

    const auto make = [this](Entity robot, const std::shared_ptr<IViewModel>& item) { return MakePerk(robot, *item); };
    _perks.Follow(_group->Entities(), make, [&](const Perk& perk, int i) {
        const auto full = static_cast<float>(maxEnergies[i].Value);
        // Energy 30 of 120 gives 0.25, and anything above the maximum stays at 1. A maximum of 0
        // counts as full, which also avoids dividing by zero.
        perk.Progress->SetValue(full > 0 ? Engine::Maths::Clamp01(energies[i].Value / full) : 1);
        // Follows the tag rather than the progress, so a full bar alone does not make the button
        // ready.
        perk.IsReady->SetValue(isReady[i]);
    });
}

// Runs once for each new row, so the ids are not written again on later frames. The click
// subscription is stored in the row, which goes when the robot leaves the group or `Terminate`
// drops the rows.
PerkViewSystem::Perk PerkViewSystem::MakePerk(Entity robot, const IViewModel& item) {
    const auto& definition =
        _catalogService.GetRobotByIndex(World().GetComponentOrDefault<RobotDefinitionId>(robot).DefinitionIndex);
    GetInteger(item, Properties::EntityIdProperty)->SetValue(static_cast<int>(robot.Id));
    GetString(item, Properties::RobotIdProperty)->SetValue(definition.id);
    GetString(item, Properties::PerkIdProperty)->SetValue(Text::ToLower(definition.perk));
    return {.Progress = GetFloat(item, Properties::ProgressProperty),
            .IsReady = GetBoolean(item, Properties::IsReadyProperty),
            .Click = GetEvent(item, Properties::OnClickProperty)->Subscribe([this, robot] { OnPerkClick(robot); })};
}

void PerkViewSystem::OnPerkClick(Entity robot) {
    // The click only leaves a request on the robot; nothing is launched here.
    World().AddTag<PerkLaunchRequestedTag>(robot);
}

}  // namespace Korvath::App
