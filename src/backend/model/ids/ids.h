#pragma once

#include "backend/common/int_id.h"
#include "backend/model/ids/string_id.h"

namespace Korvath::Backend {

/// A label by which catalog entries are found.
class Tag : public StringId<Tag> {
public:
    static constexpr std::string_view LogKey = "tag";

    using StringId::StringId;
    Tag(const char* id) : StringId(id) {}
};

class TeamId : public StringId<TeamId> {
public:
    using StringId::StringId;
};

class GameId : public StringId<GameId> {
public:
    static constexpr std::string_view LogKey = "game_id";

    using StringId::StringId;

    /// 32 random hexadecimal digits.
    [[nodiscard]] static GameId Generate();
};

class LobbyId : public StringId<LobbyId> {
public:
    static constexpr std::string_view LogKey = "lobby_id";

    using StringId::StringId;
};

class Locale : public StringId<Locale> {
public:
    using StringId::StringId;
};

/// Keeps its case and loses its trailing white space.
class PlayerId : public StringId<PlayerId> {
public:
    static constexpr std::string_view LogKey = "player_id";

    explicit PlayerId(std::string_view id);
};

/// Names a scheduled task and the handler that runs it.
class TaskId : public StringId<TaskId> {
public:
    using StringId::StringId;
    TaskId(const char* id) : StringId(id) {}
};

/// Keeps its case.
class ExperimentId : public StringId<ExperimentId> {
public:
    static constexpr std::string_view LogKey = "experiment_id";

    explicit ExperimentId(std::string_view value) : StringId(value, LetterCase::Keep, "value") {}
};

class LootBoxId : public StringId<LootBoxId> {
public:
    static constexpr std::string_view LogKey = "loot_box_id";

    using StringId::StringId;
};

class LootBoxGroupId : public StringId<LootBoxGroupId> {
public:
    using StringId::StringId;
};

class PushNotificationDescriptionId : public StringId<PushNotificationDescriptionId> {
public:
    using StringId::StringId;
};

class RequestId : public StringId<RequestId> {
public:
    static constexpr std::string_view LogKey = "request_id";

    using StringId::StringId;

    /// 32 random hexadecimal digits.
    [[nodiscard]] static RequestId Generate();
};

class TransactionId : public StringId<TransactionId> {
public:
    static constexpr std::string_view LogKey = "tx";

    using StringId::StringId;

    /// 32 random hexadecimal digits.
    [[nodiscard]] static TransactionId Generate();
    /// The result of one game is one transaction, so a repeated report of it is recognised.
    [[nodiscard]] static TransactionId For(const GameId& game) { return TransactionId(game.Value()); }
};

class MigrationId : public IntId<MigrationId> {
public:
    static constexpr std::string_view TypeName = "Orvane.Domain.Model.Migrations.MigrationId";

    constexpr MigrationId(int value) : IntId(value) {}
    [[nodiscard]] static constexpr MigrationId ValueOf(int value) { return value; }
};

class LootBoxInstanceId : public IntId<LootBoxInstanceId> {
public:
    static constexpr std::string_view TypeName = "Orvane.Domain.Model.LootBoxes.LootBoxInstanceId";
    static const LootBoxInstanceId Zero;

    /// A negative number throws `InvalidOperationException`.
    [[nodiscard]] static LootBoxInstanceId ValueOf(int value);

    [[nodiscard]] LogPair ToLogPair() const { return {"loot_box_instance_id", std::to_string(Value())}; }

private:
    constexpr explicit LootBoxInstanceId(int value) : IntId(value) {}
};
inline constexpr LootBoxInstanceId LootBoxInstanceId::Zero{0};

/// Numbers the stored states of one player.
class PlayerDataVersion : public IntId<PlayerDataVersion> {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.PlayerDataVersion";
    /// Of a player who has not been saved yet.
    static const PlayerDataVersion Initial;
    static const PlayerDataVersion ProtectedPersonalData;

    constexpr explicit PlayerDataVersion(int value = 0) : IntId(value) {}

    /// Throws `OverflowException` past the largest version.
    [[nodiscard]] PlayerDataVersion Next() const;
};
inline constexpr PlayerDataVersion PlayerDataVersion::Initial{0};
inline constexpr PlayerDataVersion PlayerDataVersion::ProtectedPersonalData{2'147'483'647};

enum class ExperimentGroup { None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z };

/// The name, or the number of a group that has none.
[[nodiscard]] std::string ToString(ExperimentGroup group);

enum class PushTokenType { Firebase };

[[nodiscard]] std::string ToString(PushTokenType type);

/// The registration of a device with a push service.
struct PushTokenId {
    PushTokenType PushServiceType = PushTokenType::Firebase;
    std::string DeviceRegistrationToken;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const PushTokenId&) const = default;
};

}  // namespace Korvath::Backend
