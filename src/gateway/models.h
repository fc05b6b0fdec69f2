#pragma once

#include <variant>

#include "backend/model/records/game.h"
#include "gateway/host_and_port.h"

// What the operations of the gateway take and give. No text form shows a credential.
namespace Korvath::Gateway {

/// The secret by which the server knows one installation of the game.
struct InstallToken {
    std::string Value;

    [[nodiscard]] std::string ToString() const { return "InstallToken:Value=***"; }
    bool operator==(const InstallToken&) const = default;
};

struct GoogleIdToken {
    std::string Value;

    [[nodiscard]] std::string ToString() const { return "GoogleIdToken:Value=***"; }
    bool operator==(const GoogleIdToken&) const = default;
};

struct GameCenterAuthData {
    std::string PublicKeyUrl;
    std::string PlayerId;
    std::string BundleId;
    std::uint64_t Timestamp = 0;
    std::string SaltBase64;
    std::string SignatureBase64;

    [[nodiscard]] std::string ToString() const { return "GameCenterAuthData:***"; }
    bool operator==(const GameCenterAuthData&) const = default;
};

/// The credentials of a login, at most one of each kind.
struct Factors {
    Backend::Option<Gateway::InstallToken> InstallToken{};
    Backend::Option<Gateway::GoogleIdToken> GoogleIdToken{};
    Backend::Option<Gateway::GameCenterAuthData> GameCenterAuthData{};

    [[nodiscard]] std::string ToString() const;
    bool operator==(const Factors&) const = default;
};

/// The credentials that the server has bound to a player.
struct BoundFactors {
    Backend::Option<Gateway::InstallToken> InstallToken{};
    bool GoogleId = false;
    bool GameCenterId = false;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const BoundFactors&) const = default;
};

namespace AuthResult {

struct Authenticated {
    Backend::PlayerId PlayerId;
    Backend::PlayerDataVersion PlayerVersion;
    Backend::PlayerSnapshot PlayerSnapshot;
    Backend::Transaction Transaction;
    Factors Used;
    /// A new player's install token is among these.
    BoundFactors Unused;

    [[nodiscard]] std::string ToString() const;
};

/// One candidate of an ambiguous login.
struct Player {
    Backend::PlayerId PlayerId;
    Backend::PlayerSnapshot PlayerSnapshot;
    Factors Used;
    BoundFactors Unused;

    [[nodiscard]] std::string ToString() const;
};

/// The factors match more than one player.
struct Ambiguous {
    std::vector<Player> Players;

    [[nodiscard]] std::string ToString() const;
};

struct BadFactors {
    Factors Invalid;
    Factors Expired;

    [[nodiscard]] std::string ToString() const;
};

}  // namespace AuthResult

using IAuthResult = std::variant<AuthResult::Authenticated, AuthResult::Ambiguous, AuthResult::BadFactors>;

[[nodiscard]] std::string ToString(const IAuthResult& result);

/// The search still runs.
struct InProgressResult {
    TimeSpan TimeTillExpiration;

    [[nodiscard]] std::string ToString() const;
};

/// A game that a game server hosts.
struct ServerGameFoundResult {
    Backend::GameId GameId;
    HostAndPort GameServer;
    Backend::CatalogVersion CatalogVersion;

    [[nodiscard]] std::string ToString() const;
};

/// A game that this device plays.
struct LocalGameFoundResult {
    Backend::GameId Id;
    Backend::CatalogVersion CatalogVersion;
    Backend::ReadonlyBundle Attributes;
    std::vector<Backend::Team> Teams;

    [[nodiscard]] std::string ToString() const;
};

using IFindGameResult = std::variant<InProgressResult, ServerGameFoundResult, LocalGameFoundResult>;

[[nodiscard]] std::string ToString(const IFindGameResult& result);

/// A part of the catalog that the client already holds.
struct KnownCatalogPart {
    Backend::CatalogPartId Id;
    Backend::CatalogVersion Version;

    bool operator==(const KnownCatalogPart&) const = default;
};

/// A part of the catalog that lies on a content server.
struct CatalogPartExternal {
    Backend::CatalogPartId Id;
    Backend::CatalogVersion Version;
    std::string Link;
};

}  // namespace Korvath::Gateway
