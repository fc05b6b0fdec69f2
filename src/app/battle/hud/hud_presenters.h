#pragma once

#include "app/battle/flow/battle_phase.h"
#include "app/ui/base/reactive_presenter.h"
#include "bindings/view_model.h"
#include "ecs/view.h"

namespace Korvath::App {

class IKernel;

/// The leave button.
class HudPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId LeaveProperty{"battle/leave"};
        static inline const Bindings::NameId CheatIsEnabledProperty{"cheat/is-enabled"};
    };

    HudPresenter(const IKernel& kernel, const Bindings::IViewModel& viewModel);

    static void Leave(const IKernel& kernel);
};

/// The wave's number and its timer.
class MatchStatePresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId MatchTimerProperty{"match-timer"};
        static inline const Bindings::NameId CurrentWaveProperty{"current-wave"};
        static inline const Bindings::NameId MaxWaveProperty{"max-wave"};
    };

    explicit MatchStatePresenter(const Bindings::IViewModel& viewModel);

    /// In seconds.
    void SetTime(float timeLeft);
    /// `currentWave` counts from 0.
    void SetWave(int currentWave, int maxWave);

private:
    Bindings::StringProperty _timer;
    Bindings::IntegerProperty _currentWave;
    Bindings::IntegerProperty _maxWave;
};

/// The speed and pause buttons. They reach the engine's time scale only during a wave; disposal sets that back to 1.
class BattleSpeedPresenter final : public ReactivePresenter {
public:
    /// Of the view model and of the preferences.
    static constexpr const char* SpeedKey = "battle/speed-scale";

    struct Properties {
        static inline const Bindings::NameId SpeedScaleProperty{SpeedKey};
        static inline const Bindings::NameId IsPausedProperty{"battle/is-paused"};
        static inline const Bindings::NameId SpeedToggle2XProperty{"battle/speed-toggle-2x"};
        static inline const Bindings::NameId TogglePauseProperty{"battle/toggle-pause"};
    };

    explicit BattleSpeedPresenter(const Bindings::IViewModel& viewModel);

    [[nodiscard]] float Speed() const { return _speed->Value(); }
    [[nodiscard]] bool IsPaused() const { return _isPaused->Value(); }

    void SetPhase(BattlePhase phase);
    /// The choice is remembered for later battles.
    void ToggleSpeed2X();
    /// This one is not.
    void SetSpeed(float speed) { _speed->SetValue(speed); }
    void TogglePause() { SetPause(!IsPaused()); }
    void SetPause(bool state) { _isPaused->SetValue(state); }

private:
    void OnDisposed() override;
    void ApplyState() const;

    BattlePhase _phase = BattlePhase::None;
    Bindings::FloatProperty _speed;
    Bindings::BooleanProperty _isPaused;
};

/// The switch that lets the player's robots use their perks by themselves. It is remembered for later battles.
class AutoPerkPresenter final : public ReactivePresenter {
public:
    /// Of the view model and of the preferences.
    static constexpr const char* IsAutoPerkKey = "battle/is-autoperk";

    struct Properties {
        static inline const Bindings::NameId IsAutoPerkProperty{IsAutoPerkKey};
        static inline const Bindings::NameId ToggleAutoPerkProperty{"battle/toggle-autoperk"};
    };

    AutoPerkPresenter(const Bindings::IViewModel& viewModel, Ecs::World& world);

    [[nodiscard]] bool IsAutoPerkActive() const { return _isAutoPerkActive; }
    void ToggleAutoPerkState();

private:
    void OnDisposed() override { _playerRobots.Dispose(); }

    Ecs::World& _world;
    Ecs::View _playerRobots;
    Bindings::BooleanProperty _property;
    bool _isAutoPerkActive;
};

}  // namespace Korvath::App
