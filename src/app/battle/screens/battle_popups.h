#pragma once

#include "app/ui/base/popups.h"

namespace Korvath::App {

/// Asks before a battle is given up, and pauses it meanwhile. In the lobby, leaving goes back a screen.
class LeaveBattlePopup final : public AbstractPopup {
public:
    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
        static inline const Bindings::NameId OnLeaveProperty{"on-leave"};
    };

    void Leave();

private:
    void OnShown() override;
    void OnHidden() override;
};

/// Shows how a wave ended, and then moves the battle on by itself.
class PostCombatPopup final : public AbstractPopup {
public:
    static constexpr const char* IsVictoryParamName = "is-victory";
    /// Milliseconds of real time.
    static constexpr int PopupCloseDelay = 3000;

    struct Properties {
        static inline const Bindings::NameId IsVictoryProperty{"is-victory"};
        /// From 1.
        static inline const Bindings::NameId WaveNumberProperty{"wave-number"};
        static inline const Bindings::NameId WaveTotalProperty{"wave-total"};
    };

private:
    void OnShown() override;
    Task<> OnShownAsync(CancellationToken /*token*/) override { return Continue(); }
    Task<> Continue();
};

/// Shows the frame rates of `TechnicalDataService::GetDataForPopup`.
class TechnicalStatsPostCombatPopup final : public AbstractPopup {
public:
    /// The statistics themselves come under their own names, which are those of their keys.
    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
    };

private:
    void OnShown() override;
};

}  // namespace Korvath::App
