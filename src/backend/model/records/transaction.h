#pragma once

#include "backend/model/events/events.h"

namespace Korvath::Backend {

/// A record that travels as the name of its type and a JSON body.
class IJsonRecord {
public:
    virtual ~IJsonRecord() = default;

    /// With its namespaces: "Korvath.Commands.Content.UpgradeRobotCommand".
    [[nodiscard]] virtual std::string_view TypeFullName() const = 0;
    /// An object with one member for each field.
    [[nodiscard]] virtual std::string ToJson() const = 0;
};

/// Something that the client asks the server to do to its player.
class ICommand : public IJsonRecord {};

/// What one operation did to a player.
struct Transaction {
    PlayerDataVersion VersionBeforeExecution{};
    /// Equal to the version before when nothing new was saved.
    PlayerDataVersion VersionAfterExecution{};
    DateTime CreatedAt{};
    /// Of every stage, in order.
    std::vector<EventEnvelope> Events{};
    ReadonlyBundle Attributes{};

    bool operator==(const Transaction&) const = default;
};

/// What a client may report about itself when it logs in.
struct ProfileAttributes {
    Option<PushTokenId> PushToken{};
    Option<Backend::Locale> Locale{};

    bool operator==(const ProfileAttributes&) const = default;
};

struct PlayerLookupResultEntry {
    PlayerId Id;
    std::string Name;
    DateTimeOffset LastActionAt;
};

class PlayerNotFoundException : public OrvaneException {
public:
    using OrvaneException::OrvaneException;
    explicit PlayerNotFoundException(const PlayerId& id)
        : OrvaneException("Player not found (player_id=" + id.Value() + ")") {}

    [[nodiscard]] std::string_view TypeName() const override { return "PlayerNotFoundException"; }
};

}  // namespace Korvath::Backend
