#pragma once

#include "backend/model/events/events_player.h"
#include "backend/model/player/snapshot_or_live.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// The push tokens of a player's devices.
class IPushTokenStorage {
public:
    virtual ~IPushTokenStorage() = default;

    /// A copy, in the order of registration.
    [[nodiscard]] virtual std::vector<PushToken> Tokens() const = 0;
    /// Does nothing for a token that is held.
    virtual void Register(const PushTokenId& id) = 0;
    /// Does nothing for a token that is not held.
    virtual void Remove(const PushTokenId& id) = 0;
};

class PushTokenStorage final : public IEventsPlayerEntity<PushTokenStorageSnapshot>, public IPushTokenStorage {
public:
    static constexpr std::string_view StoragePath = "push-tokens";

    [[nodiscard]] static PushTokenStorage Empty(IOperationContext& context, const EventPath& parentPath);
    [[nodiscard]] static PushTokenStorage Restore(IOperationContext& context, const EventPath& parentPath,
                                                  const PushTokenStorageSnapshot& snapshot);

    std::vector<PushToken> Tokens() const override { return _tokens; }
    void Register(const PushTokenId& id) override;
    void Remove(const PushTokenId& id) override;
    PushTokenStorageSnapshot CreateSnapshot() const override { return {_tokens}; }
    /// Ignores events of other kinds.
    void Play(const IEvent& event) override;

private:
    PushTokenStorage(IOperationContext& context, const EventPath& parentPath, std::vector<PushToken> tokens)
        : IEventsPlayerEntity(context, parentPath, StoragePath), _tokens(std::move(tokens)) {}

    [[nodiscard]] bool Holds(const PushTokenId& id) const;

    std::vector<PushToken> _tokens;
};

using PushTokenStorageEventsPlayer = ReplayOnly<PushTokenStorage>;

/// A live storage, or a snapshot that refuses changes.
class PushTokenStorageUnion final : public IPushTokenStorage {
public:
    explicit PushTokenStorageUnion(IPushTokenStorage& storage) : _underlying(storage) {}
    explicit PushTokenStorageUnion(PushTokenStorageSnapshot snapshot) : _underlying(std::move(snapshot)) {}

    std::vector<PushToken> Tokens() const override;
    void Register(const PushTokenId& id) override { Mutable().Register(id); }
    void Remove(const PushTokenId& id) override { Mutable().Remove(id); }

private:
    [[nodiscard]] IPushTokenStorage& Mutable() const { return _underlying.Mutable("Can't mutate readonly storage."); }

    SnapshotOrLive<PushTokenStorageSnapshot, IPushTokenStorage> _underlying;
};

}  // namespace Korvath::Backend
