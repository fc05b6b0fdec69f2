#pragma once

#include <vector>

#include "engine/animation/timeline_player.h"
#include "platform/enum_names.h"

// Code only ever declares a phase over. Which comes next is up to the environment's timeline.
namespace Korvath::App {

KORVATH_ENUM(BattlePhase, None, Preparation, Arrangement, Wave);

class IBattlePhaseChangedListener {
public:
    virtual void OnBattlePhaseChanged(BattlePhase phase) = 0;

protected:
    ~IBattlePhaseChangedListener() = default;
};

class IBattlePhaseController {
public:
    static constexpr std::string_view TypeName = "Korvath.Battle.Presentation.IBattlePhaseController";

    [[nodiscard]] virtual BattlePhase Phase() const = 0;
    /// The phase is `None` until the timeline sets the next. Listeners are not told.
    virtual void EndPhase() = 0;
    /// The listener must remove itself before it goes.
    virtual void AddPhaseChangedListener(IBattlePhaseChangedListener& listener) = 0;
    virtual void RemovePhaseChangedListener(IBattlePhaseChangedListener& listener) = 0;

protected:
    ~IBattlePhaseController() = default;
};

/// Holds the phase, which is `Preparation` when its scene has loaded.
class BattlePhaseController final : public Engine::Component, public IBattlePhaseController {
public:
    [[nodiscard]] BattlePhase Phase() const override { return _phase; }
    /// Whether a phase has been ended and no other has begun.
    [[nodiscard]] bool WaitForNextPhase() const { return _waitForNextPhase; }

    void SetPhase(BattlePhase phase);
    void EndPhase() override;
    void AddPhaseChangedListener(IBattlePhaseChangedListener& listener) override;
    void RemovePhaseChangedListener(IBattlePhaseChangedListener& listener) override;

private:
    void OnCreated() override { SetPhase(BattlePhase::Preparation); }

    BattlePhase _phase = BattlePhase::None;
    std::vector<IBattlePhaseChangedListener*> _phaseChangedListeners;
    bool _waitForNextPhase = true;
};

/// A track of the two clips below, bound to a `BattlePhaseController`.
class PhaseTrack final : public Engine::TimelineTrack {};

/// Begins a phase each time that it is entered.
class PhaseClipSet final : public Engine::TimelineClip {
    void Read(Engine::Field& data) override;
    void OnPlay(const Engine::TimelineFrame& frame) override;

    BattlePhase _phase = BattlePhase::None;
};

/// `Skip` leaves the loop at once; the other two play the pass to its end.
KORVATH_ENUM(PhaseLoopExitMode, Skip, FinishUp, Unconditional);

/// Repeats until the phase is ended.
class PhaseClipLoop final : public Engine::TimelineClip {
    void Read(Engine::Field& data) override;
    void OnPlay(const Engine::TimelineFrame& /*frame*/) override { _skip = false; }
    void ProcessFrame(const Engine::TimelineFrame& frame) override;
    void OnPause(const Engine::TimelineFrame& frame) override;

    PhaseLoopExitMode _mode = PhaseLoopExitMode::Skip;
    bool _skip = false;
};

}  // namespace Korvath::App
