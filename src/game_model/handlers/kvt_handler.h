#pragma once

#include "backend/engine/handlers/contracts.h"
#include "backend/engine/handlers/model_binders.h"
#include "game_model/rules/managers.h"

namespace Korvath::GameModel {

/// The game's model of one live player. The engine binds it once for each time that it loads the player.
struct KvtContext {
    static constexpr std::string_view TypeName = "Korvath.Model.KvtContext";

    KvtContext(KvtCatalogPtr catalog, KvtPlayer player, KvtProfile profile)
        : Catalog(std::move(catalog)), Player(std::move(player)), Profile(std::move(profile)) {}

    KvtCatalogPtr Catalog;
    KvtPlayer Player;
    /// A handle to the same live profile as the player's.
    KvtProfile Profile;

    [[nodiscard]] static KvtContext Bind(const Backend::ModelBindingContext& context);
};

/// The base of the game's handlers and hooks. Its views are there from the call on, not in the constructor.
class KvtHandlerBase : public Backend::HandlerTrait, public Backend::IInitWith<KvtContext> {
public:
    void InitWith(KvtContext& context) override { _context = &context; }

protected:
    [[nodiscard]] const KvtCatalog& Catalog() const { return *_context->Catalog; }
    [[nodiscard]] KvtPlayer& Player() const { return _context->Player; }
    [[nodiscard]] const KvtProfile& Profile() const { return _context->Profile; }
    [[nodiscard]] const KvtWallet& Wallet() const { return Player().KvtWallet; }
    [[nodiscard]] const KvtInventory& Inventory() const { return Player().Inventory; }

private:
    KvtContext* _context = nullptr;
};

class KvtHandlerWithAnalytics : public KvtHandlerBase, public Backend::IInitWith<Backend::IAnalytics> {
public:
    using KvtHandlerBase::InitWith;
    void InitWith(Backend::IAnalytics& analytics) override { _systemAnalytics = &analytics; }

protected:
    /// All events of one handler share an id.
    [[nodiscard]] KvtAnalytics& Analytics();

private:
    Backend::IAnalytics* _systemAnalytics = nullptr;
    std::optional<KvtAnalytics> _analytics;
};

/// A handler of one command of the game, which has no use for the command's context.
template <typename TCommand, typename Base = KvtHandlerBase>
class KvtCommandHandler : public Base, public Backend::ICommandHandler<TCommand> {
public:
    void Handle(Backend::ICommandContext&, const TCommand& command) final { Execute(command); }

protected:
    virtual void Execute(const TCommand& command) = 0;
};

/// Runs `grant` for a robot that the player lacks. A refusal throws `OrvaneException`, its message led by the tag.
void UnlockRobot(const KvtInventory& inventory, const std::string& id, const std::string& tag,
                 const std::function<Backend::Option<HangarRobot>(const Backend::ItemBlueprintId&)>& grant);

}  // namespace Korvath::GameModel
