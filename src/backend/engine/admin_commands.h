#pragma once

#include "backend/model/records/transaction.h"

namespace Korvath::Backend {

class HandlersConfig;

/// A command that the engine refuses from any source but the administration panel.
class IAdminPanelCommand : public ICommand {};

/// Grants money, or withdraws it for a negative amount.
struct AddCurrencyCommand final : IAdminPanelCommand {
    static constexpr std::string_view TypeName = "Orvane.Sandbox.AdminPanel.AddCurrencyCommand";

    AddCurrencyCommand() = default;
    AddCurrencyCommand(std::string currency, int amount) : Currency(std::move(currency)), Amount(amount) {}

    std::string Currency;
    int Amount = 0;

    std::string_view TypeFullName() const override { return TypeName; }
    std::string ToJson() const override;
};

/// Counts a started game in the profile.
struct TrackMatchedGameCommand final : IAdminPanelCommand {
    static constexpr std::string_view TypeName = "Orvane.Sandbox.AdminPanel.TrackMatchedGameCommand";
    static constexpr const char* MatchedGamesCount = "__start_games_cnt";

    std::string_view TypeFullName() const override { return TypeName; }
    std::string ToJson() const override { return "{}"; }
};

void RegisterAdminPanelHandlers(HandlersConfig& config);

}  // namespace Korvath::Backend
