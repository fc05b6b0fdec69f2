/*
 * Carries a battle event from a typed push call to a bound row on the screen. The call becomes a
 * `BattleLogDataModel`, and a `BattleLogItemPresenter` copies that record into the row's
 * properties. `BattleLogPresenter` owns the rows and the current filter, and passes a change of
 * filter on to each row. The row list and the vector of row presenters must be filled and cleared
 * together.
 */
#pragma once

#include <string>
#include <vector>

#include "app/ui/base/item_list.h"
#include "app/ui/base/reactive_presenter.h"
#include "battle/damage/components.h"
#include "platform/enum_names.h"

namespace Korvath::App {

/// As a filter, `None` shows every line.
KORVATH_ENUM(BattleLogType, None, Damage, Ability, EffectAdded, EffectRemoved, Dead, Heal);

namespace BattleLogSettings {

inline constexpr const char* ShowBattleLogKey = "kvt_show_battle_log";

/// This build never shows the log, whatever has been stored.
[[nodiscard]] constexpr bool IsEnabled() {
    return false;
}
// Stores 1 or 0 under `ShowBattleLogKey`; the result of `IsEnabled` does not depend on it.
void SetEnabled(bool isEnabled);

}  // namespace BattleLogSettings

// `Push` fills this by position, so the order of the fields must match its braces: name, team,
// text, type.
struct BattleLogDataModel {
    std::string RobotName;
    int Team = 0;
    std::string MainText;
    BattleLogType Type = BattleLogType::None;
};

/// One line of the log.
class BattleLogItemPresenter {
public:
    struct Properties {
        static inline const Bindings::NameId ShowProperty{"battle-log/item/show"};
        static inline const Bindings::NameId RobotNameProperty{"battle-log/item/robot-name"};
        static inline const Bindings::NameId TeamProperty{"battle-log/item/team"};
        static inline const Bindings::NameId TextProperty{"battle-log/item/text"};
        // The same type is given twice, here as the enum's number and below as its name.
        // Reordering the enum changes this number.
        static inline const Bindings::NameId TypeProperty{"battle-log/item/type"};
        static inline const Bindings::NameId StringTypeProperty{"battle-log/item/string-type"};
    };

    // Reads `data` only while constructing and keeps just the type, so the record may be a
    // temporary.
    BattleLogItemPresenter(const BattleLogDataModel& data, const Bindings::IViewModel& item, BattleLogType filter);

    // Can be const because it changes the value behind `_show`, not the presenter itself.
    void SetFilter(BattleLogType filter) const;

private:
    // Kept so that each later filter can be compared with it.
    BattleLogType _type;
    Bindings::IntegerProperty _show;
};

/// A developer's list of what happens in a battle. Each line also goes to the engine's log.
class BattleLogPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId ItemsProperty{"battle-log/items"};
        static inline const Bindings::NameId IsVisibleProperty{"battle-log/is-visible"};
        static inline const Bindings::NameId ChangeVisibilityProperty{"battle-log/change-visibility"};
        static inline const Bindings::NameId ClearProperty{"battle-log/clear"};
        static inline const Bindings::NameId FiltersProperty{"battle-log/filters"};
        // This name and the next belong to the items of the filter list, not to the log's own view
        // model.
        static inline const Bindings::NameId FilterTypeProperty{"battle-log/filter/type"};
        static inline const Bindings::NameId FilterOnChooseProperty{"battle-log/filter/on-choose"};
    };

    /// Whom a line is about.
    struct Robot {
        std::string Name;
        int Team = 0;
    };

    // The subscriptions made here capture `this`, so the presenter has to stay at one address
    // while its lifetime lasts.
    explicit BattleLogPresenter(const Bindings::IViewModel& viewModel);

    void SetFilter(BattleLogType type);
    void Clear();
    // Flips the property's current value instead of a separate flag, so the two cannot drift
    // apart.
    void ChangeVisibility() const { _isVisible->SetValue(!_isVisible->Value()); }

    /// Shows the lines that have been pushed.
    void Notify() const { _items->Notify(); }
    void PushItem(const BattleLogDataModel& data);

    // `source` is the name of the robot that dealt the damage, while `robot` is the one that took
    // it.
    void PushDamageItem(const Robot& robot, std::string_view source, const Battle::AppliedDamage& damage);
    void PushDamageMissedItem(const Robot& robot, std::string_view source);
    void PushStatusAddedItem(const Robot& robot, std::string_view effect);
    void PushStatusRemovedItem(const Robot& robot, std::string_view effect);
    void PushStatusResistedItem(const Robot& robot, std::string_view effect);
    void PushAbilityStartItem(const Robot& robot, std::string_view ability);
    void PushAbilityStopItem(const Robot& robot, std::string_view ability);
    void PushIsDeadItem(const Robot& robot);
    void PushHealItem(const Robot& robot, float heal);

private:
    void Push(const Robot& robot, BattleLogType type, std::string text) {
        PushItem({robot.Name, robot.Team, std::move(text), type});
    }

    ItemList _items;
    Bindings::BooleanProperty _isVisible;
    // One presenter for each row since the last `Clear`, oldest first.
    std::vector<BattleLogItemPresenter> _lines;
    BattleLogType _filter = BattleLogType::None;
};

}  // namespace Korvath::App
