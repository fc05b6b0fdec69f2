#include "gateway/models.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Gateway {

using Backend::TextOf;

static std::string Summary(const Backend::PlayerSnapshot& player) {
    return fmt::format("{},{},{}", TextOf(player.Profile), TextOf(player.Inventory), TextOf(player.Wallet));
}

std::string Factors::ToString() const {
    std::vector<std::string> present;
    const auto add = [&](const auto& factor) { present.push_back(factor.ToString()); };
    InstallToken.Just(add);
    GoogleIdToken.Just(add);
    GameCenterAuthData.Just(add);
    return Text::Join(present, ",");
}

std::string BoundFactors::ToString() const {
    return fmt::format("InstallToken={},GoogleId={},GameCenterId={}", TextOf(InstallToken), TextOf(GoogleId),
                       TextOf(GameCenterId));
}

std::string AuthResult::Authenticated::ToString() const {
    return fmt::format("PlayerId={},PlayerVersion={},PlayerSnapshot={},Used={},Unused={}", TextOf(PlayerId),
                       TextOf(PlayerVersion), Summary(PlayerSnapshot), TextOf(Used), TextOf(Unused));
}

std::string AuthResult::Player::ToString() const {
    return fmt::format("PlayerId={},PlayerSnapshot={},Used={},Unused={}", TextOf(PlayerId), Summary(PlayerSnapshot),
                       TextOf(Used), TextOf(Unused));
}

std::string AuthResult::Ambiguous::ToString() const {
    return "Players=" + Text::Join(Players, ",", &Player::ToString);
}

std::string AuthResult::BadFactors::ToString() const {
    return fmt::format("Invalid={},Expired={}", TextOf(Invalid), TextOf(Expired));
}

std::string ToString(const IAuthResult& result) {
    return std::visit([](const auto& kind) { return kind.ToString(); }, result);
}

std::string InProgressResult::ToString() const {
    return "TimeTillExpiration=" + TimeTillExpiration.ToString();
}

std::string ServerGameFoundResult::ToString() const {
    return fmt::format("GameId={},GameServer={},CatalogVersion={}", TextOf(GameId), TextOf(GameServer),
                       TextOf(CatalogVersion));
}

std::string LocalGameFoundResult::ToString() const {
    return fmt::format("Id={},CatalogVersion={},Attributes={},Teams={}", TextOf(Id), TextOf(CatalogVersion),
                       TextOf(Attributes), Text::Join(Teams, ",", &Backend::Team::ToString));
}

std::string ToString(const IFindGameResult& result) {
    return std::visit([](const auto& kind) { return kind.ToString(); }, result);
}

}  // namespace Korvath::Gateway
