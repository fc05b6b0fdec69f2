#include "host/server/game/host_handlers.h"

#include "game_model/battle/game_results.h"
#include "game_model/handlers/kvt_handler.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/matchmaking.h"
#include "host/server/storage/player_store.h"
#include "platform/random.h"

namespace Korvath::Server {

using namespace Backend;
using namespace GameModel;

namespace {

/// Draws from a player's id, so that a new player made again under its id, once forgotten, gets the name it had.
class DrawnFromId final : public IRandom {
public:
    explicit DrawnFromId(std::string_view id) : _random(Seed(id)) {}

    int Next(int from, int to) override { return _random.Next(from, to); }

private:
    static std::uint64_t Seed(std::string_view id) {
        std::uint64_t seed = 0xcbf29ce484222325ULL;
        for (const char c : id) {
            seed = (seed ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
        return seed;
    }

    Random _random;
};

class CreationHandler final : public KvtHandlerWithAnalytics, public ICreationHandler {
public:
    static constexpr std::string_view TypeName = "Korvath.Server.CreationHandler";

    void Handle(ICreationContext& context, const ReadonlyBundle&) override {
        DrawnFromId random(context.PlayerId().Value());
        Profile().SetName(Matchmaking::NewPlayerName(Catalog(), random));
        for (const auto& id : Catalog().Settings.InitialRobots()) {
            if (!id.empty()) {
                Inventory().GrantRobot(ItemBlueprintId::ValueOf(id));
            }
        }
        Player().ProgressManager.Init(Analytics());
    }
};

/// How a handler reaches the games that the server has issued.
struct OpenGames {
    static constexpr std::string_view TypeName = "Korvath.Server.OpenGames";

    PlayerStore& Store;
};

/// Closes a game of one mode, and rewards it if it was issued to this player.
template <typename Statistics, GameMode Mode>
class GameHandler : public KvtHandlerWithAnalytics, public IFinishedGameHandler<Statistics> {
public:
    using Requirements = HandlerRequirements<OpenGames>;

    explicit GameHandler(OpenGames games) : _games(games) {}

    Option<PlayerGameResultScoreline> Handle(ICommandContext& context, const FinishedGame<Statistics>& game) final {
        // An unknown game is closed and answered too: a client resends a refused result for ever.
        Player().BattleManager.FinishGame(Mode, game.Id);
        GameResultSummary summary;
        if (_games.Store.IsGameOpen(context.PlayerId(), game.Id, Mode)) {
            const int rating = Profile().Rating();
            const int experience = Profile().Experience();
            Reward(game.Statistics, summary);
            summary.Rating = Profile().Rating() - rating;
            summary.Experience = Profile().Experience() - experience;
            Profile().SetBattleFinished(Profile().BattleFinished() + 1);
        }
        return PlayerGameResultScoreline{summary.ToBundle()};
    }

protected:
    virtual void Reward(const Statistics& statistics, GameResultSummary& summary) = 0;

    /// A battle box for each won wave, all of the level at which the game was played.
    void RewardWaves(GameResultSummary& summary) {
        const int level = Profile().Level();
        for (int wave = 0; wave < summary.Waves; ++wave) {
            if (const auto opening = Player().ProgressManager.GrantBattleReward(level, Analytics())) {
                Tally(*opening, summary);
            }
        }
    }

    /// The box of that id, if there is one.
    void Open(const std::string& box, GameResultSummary& summary) {
        if (!box.empty()) {
            Tally(Player().LootBoxManager.Open(box), summary);
        }
    }

    void Tally(const LootBoxUnionOpeningResult& opening, GameResultSummary& summary) const {
        summary.Silver += LootBoxExtensions::ExtractSilverReward(opening);
        std::ranges::copy(LootBoxExtensions::ExtractModuleReward(opening, Catalog()),
                          std::back_inserter(summary.Modules));
    }

private:
    OpenGames _games;
};

class SkirmishHandler final : public GameHandler<SkirmishGameStatistics, GameMode::Skirmish> {
public:
    static constexpr std::string_view TypeName = "Korvath.Server.SkirmishHandler";

    using GameHandler::GameHandler;

private:
    void Reward(const SkirmishGameStatistics& statistics, GameResultSummary& summary) override {
        const bool win = statistics.Win;
        summary.IsVictory = win;
        summary.Waves = win ? 1 : 0;
        RewardWaves(summary);
        // So that a player who loses still comes nearer to the next upgrade.
        if (!win) {
            Open(CatalogFiles::DefeatReward(Catalog(), Profile().Level()), summary);
        }
        if (const auto band =
                KvtCatalogExtensions::GetSkirmishRatingRewards(Catalog().Settings, Profile().Rating(), win)) {
            const auto [least, most] = std::minmax({std::abs(band->MinRating), std::abs(band->MaxRating)});
            const int change = SystemRandom::Instance().Next(least, most + 1);
            Player().ProgressManager.AddRating(win ? change : -change);
        }
    }
};

class GauntletHandler final : public GameHandler<GauntletGameStatistics, GameMode::Gauntlet> {
public:
    static constexpr std::string_view TypeName = "Korvath.Server.GauntletHandler";

    using GameHandler::GameHandler;

private:
    void Reward(const GauntletGameStatistics& statistics, GameResultSummary& summary) override {
        // The client sends the index of the last wave that it won.
        summary.Waves = std::clamp(statistics.WavesAmount, -1, KvtSettings::WavesCountDefault - 1) + 1;
        summary.IsVictory = summary.Waves == KvtSettings::WavesCountDefault;
        RewardWaves(summary);
        Open(KvtCatalogExtensions::GetGauntletAdditionalReward(Catalog().Settings, summary.Waves), summary);
    }
};

}  // namespace

void AddHostHandlers(Engine& engine, PlayerStore& store) {
    engine.AddModelBinder<OpenGames>([&store](const ModelBindingContext&) { return OpenGames{store}; })
        .AddHandlers([](HandlersConfig& config) {
            config.RegisterCreationHandler<CreationHandler>()
                .RegisterGameStatisticsHandler<SkirmishHandler>()
                .RegisterGameStatisticsHandler<GauntletHandler>();
        });
}

}  // namespace Korvath::Server
