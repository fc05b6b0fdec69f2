/*
 * Builds the rows of a battle log and keeps their visibility in step with one chosen filter. The
 * typed push methods format a message and hand it through `Push` to `PushItem`, which adds a row
 * to the item list, keeps its presenter in `_lines` and writes the same text to the trace.
 * `PushItem` does not notify the list, so a caller pushes a batch and then calls `Notify` once;
 * `Clear` notifies by itself.
 */
#include "app/battle/log/battle_log_presenter.h"

#include <array>

#include "app/kernel/trace.h"
#include "engine/preference_store.h"

namespace Korvath::App {

namespace {

using Bindings::IViewModel;
using enum BattleLogType;

constexpr Trace Log("BattleLogPresenter");
// The filter items appear in this order. `None` comes first and serves as the choice that shows
// everything.
constexpr std::array Filters{None, Damage, Ability, EffectAdded, EffectRemoved, Dead, Heal};
/// By `Battle::DamageType`.
constexpr const char* DamageTypeNames[] = {"Base", "Reflected", "OverTime"};

}  // namespace

void BattleLogSettings::SetEnabled(bool isEnabled) {
    Engine::Preferences().SetInt(ShowBattleLogKey, isEnabled ? 1 : 0);
}

BattleLogItemPresenter::BattleLogItemPresenter(const BattleLogDataModel& data, const IViewModel& item,
                                               BattleLogType filter)
    : _type(data.Type), _show(GetInteger(item, Properties::ShowProperty)) {
    GetString(item, Properties::RobotNameProperty)->SetValue(data.RobotName);
    GetInteger(item, Properties::TeamProperty)->SetValue(data.Team);
    GetString(item, Properties::TextProperty)->SetValue(data.MainText);
    GetInteger(item, Properties::TypeProperty)->SetValue(static_cast<int>(data.Type));
    GetString(item, Properties::StringTypeProperty)->SetValue(NameOf(data.Type));
    // Applied at once, so a row pushed while another type is chosen starts hidden.
    SetFilter(filter);
}

// Writes 1 or 0, as the property is an integer. With the filter `Heal`, a `Damage` row gets 0 and
// a `Heal` row 1; with `None` both get 1.
void BattleLogItemPresenter::SetFilter(BattleLogType filter) const {
    _show->SetValue(filter == None || filter == _type ? 1 : 0);
}

BattleLogPresenter::BattleLogPresenter(const IViewModel& viewModel)
    : _items(viewModel, Properties::ItemsProperty, Lifetime()),
      _isVisible(GetBoolean(viewModel, Properties::IsVisibleProperty)) {
    Lifetime()
        .Retain(GetEvent(viewModel, Properties::ChangeVisibilityProperty), [this] { ChangeVisibility(); })
        .Retain(GetEvent(viewModel, Properties::ClearProperty), [this] { Clear(); });
    ItemList(viewModel, Properties::FiltersProperty, Lifetime())
        .Show(Filters, [this](BattleLogType type, IViewModel& item) {
            GetString(item, Properties::FilterTypeProperty)->SetValue(NameOf(type));
            // `type` is captured by value because the callback runs long after this parameter is
            // gone.
            Lifetime().Retain(GetEvent(item, Properties::FilterOnChooseProperty), [this, type] { SetFilter(type); });
        });
}

void BattleLogPresenter::SetFilter(BattleLogType type) {
    // Stored before the loop ends its work on old rows, because `PushItem` reads it for rows still
    // to come.
    _filter = type;
    for (const auto& line : _lines) {
        line.SetFilter(type);
    }
}

void BattleLogPresenter::Clear() {
    // The presenters go together with the rows they write to. The chosen filter stays, so new rows
    // still obey it.
    _lines.clear();
    Bindings::Clear(*_items).Notify();
}

void BattleLogPresenter::PushItem(const BattleLogDataModel& data) {
    Append(*_items, data,
           [this](const BattleLogDataModel& line, IViewModel& item) { _lines.emplace_back(line, item, _filter); });
    // Team 0 is printed as "ally" and any other number as "enemy". The trace gets each line
    // whatever the filter is.
    Log.Info("[{}] {} {} {}", NameOf(data.Type), data.Team != 0 ? "enemy" : "ally", data.RobotName, data.MainText);
}

void BattleLogPresenter::PushDamageItem(const Robot& robot, std::string_view source,
                                        const Battle::AppliedDamage& damage) {
    // The damage type is used directly as an index, so its values must stay within 0 to 2 and in
    // the order of `DamageTypeNames`: type 1 prints "Reflected". A shield loss of 12.34 prints as
    // 12.3.
    Push(robot, Damage,
         fmt::format("got damage shield: {:.1f} hp: {:.1f}, t: {} by {}", damage.Shield, damage.Durability,
                     DamageTypeNames[static_cast<int>(damage.Type)], source));
}

void BattleLogPresenter::PushDamageMissedItem(const Robot& robot, std::string_view source) {
    Push(robot, Damage, fmt::format("avoided damage by {}", source));
}

void BattleLogPresenter::PushStatusAddedItem(const Robot& robot, std::string_view effect) {
    Push(robot, EffectAdded, fmt::format("effect {} ADDED", effect));
}

void BattleLogPresenter::PushStatusRemovedItem(const Robot& robot, std::string_view effect) {
    Push(robot, EffectRemoved, fmt::format("effect {} REMOVED", effect));
}

// Filed under `EffectAdded`, so choosing that filter shows resisted effects too; only the text
// tells them apart.
void BattleLogPresenter::PushStatusResistedItem(const Robot& robot, std::string_view effect) {
    Push(robot, EffectAdded, fmt::format("effect {} RESISTED", effect));
}

void BattleLogPresenter::PushAbilityStartItem(const Robot& robot, std::string_view ability) {
    Push(robot, Ability, fmt::format("ability started: {}", ability));
}

void BattleLogPresenter::PushAbilityStopItem(const Robot& robot, std::string_view ability) {
    Push(robot, Ability, fmt::format("ability stopped: {}", ability));
}

void BattleLogPresenter::PushIsDeadItem(const Robot& robot) {
    Push(robot, Dead, "is dead *__*");
}

void BattleLogPresenter::PushHealItem(const Robot& robot, float heal) {
    Push(robot, Heal, fmt::format("got heal hp: {:.1f}", heal));
}

}  // namespace Korvath::App
