#include "backend/engine/admin_commands.h"

#include <nlohmann/json.hpp>

#include "backend/engine/handlers/handlers.h"
#include "platform/text.h"

namespace Korvath::Backend {

namespace {

class AddCurrencyCommandHandler final : public CommandHandler<AddCurrencyCommand> {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.AdminPanel.AddCurrencyCommandHandler";
    using Requirements = HandlerRequirements<IWallet>;

    explicit AddCurrencyCommandHandler(IWallet& wallet) : _wallet(wallet) {}

private:
    void Execute(const AddCurrencyCommand& command) override {
        const Currency currency(Ensure::NotBlank(command.Currency, "Currency"));
        if (command.Amount < 0) {
            _wallet.Withdraw(CheckedAmount(-std::int64_t{command.Amount}), currency);
        } else if (command.Amount > 0) {
            _wallet.Grant(command.Amount, currency, CurrencySource::AdminPanel);
        }
    }

    IWallet& _wallet;
};

class TrackMatchedGameHandler final : public CommandHandler<TrackMatchedGameCommand> {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.AdminPanel.TrackMatchedGameHandler";

private:
    void Execute(const TrackMatchedGameCommand& command) override {
        auto& attributes = Player().Profile.Attributes();
        attributes.Set(command.MatchedGamesCount, attributes.GetLong(command.MatchedGamesCount, 0) + 1);
    }
};

}  // namespace

std::string AddCurrencyCommand::ToJson() const {
    return nlohmann::ordered_json{{"Currency", Text::ToValidUtf8(Currency)}, {"Amount", Amount}}.dump();
}

void RegisterAdminPanelHandlers(HandlersConfig& config) {
    config.RegisterCommandHandler<AddCurrencyCommandHandler>().RegisterCommandHandler<TrackMatchedGameHandler>();
}

}  // namespace Korvath::Backend
