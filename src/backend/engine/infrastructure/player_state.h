#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "backend/model/player/player.h"

namespace Korvath::Backend {

class IPlayerSession {
public:
    virtual ~IPlayerSession() = default;
    [[nodiscard]] virtual const Backend::PlayerId& PlayerId() const = 0;
};

using PlayerSessionPtr = std::shared_ptr<const IPlayerSession>;

/// A session that is nothing but its player.
class PlayerSession final : public IPlayerSession {
public:
    explicit PlayerSession(Backend::PlayerId id) : _id(std::move(id)) {}
    const Backend::PlayerId& PlayerId() const override { return _id; }

private:
    Backend::PlayerId _id;
};

class IPlayerSessionManager {
public:
    virtual ~IPlayerSessionManager() = default;
    [[nodiscard]] virtual PlayerSessionPtr CreatePlayerSession(const PlayerId& id) = 0;
};

class IPlayerShard {
public:
    virtual ~IPlayerShard() = default;
};

/// Lets entities outlive a unit of work: it is whichever one is attached. Detached, it throws
/// `InvalidOperationException`.
class PlayerReusableOperationContext final : public ForwardingOperationContext {
public:
    void Attach(IOperationContext& context) { _operationContext = &context; }
    void Detach() { _operationContext = nullptr; }
    void RegisterEvent(const EventPath& path, const IEvent& event) override;
    /// The events that its entities have recorded, which every change of their state is.
    [[nodiscard]] std::uint64_t Registered() const { return _registered; }

private:
    IOperationContext& Delegate() const override;

    IOperationContext* _operationContext = nullptr;
    std::uint64_t _registered = 0;
};

/// What a host keeps of one player between operations. Only the engine changes it, one operation at a time.
class PlayerState {
public:
    explicit PlayerState(PlayerSessionPtr session) : _session(Ensure::NotNull(std::move(session), "session")) {}
    explicit PlayerState(const Backend::PlayerId& id) : PlayerState(std::make_shared<PlayerSession>(id)) {}
    PlayerState(const PlayerState&) = delete;
    PlayerState& operator=(const PlayerState&) = delete;
    ~PlayerState() { DetachPlayer(); }

    [[nodiscard]] const IPlayerSession& Session() const { return *_session; }
    [[nodiscard]] const Backend::PlayerId& PlayerId() const { return _session->PlayerId(); }
    /// Null while no player is cached.
    [[nodiscard]] Backend::Player* Player() const { return _player.get(); }
    [[nodiscard]] const Option<PlayerDataVersion>& Version() const { return _version; }
    [[nodiscard]] IOperationContext& ReusableContext() { return _context; }

    void AttachOperationContext(IOperationContext& context) { _context.Attach(context); }
    void DetachOperationContext() { _context.Detach(); }
    void SetPlayer(PlayerDataVersion version, std::unique_ptr<Backend::Player> player);
    void UpdatePlayerVersion(PlayerDataVersion version) {
        ++_replacements;
        _version = version;
    }
    /// Forgets the player and the models bound to it, so that the next operation loads it again.
    void DetachPlayer();
    /// Moves whenever the cached player or its version may have changed: an event of its entities, a player set or
    /// forgotten, a new version. Work that failed while it stayed left the cached player as it was.
    [[nodiscard]] std::uint64_t Mark() const { return _context.Registered() + _replacements; }

    /// The catalog under which the cached player was built.
    Option<CatalogVersion> LastUsedCatalog;
    std::unordered_map<TypeKey, std::shared_ptr<void>> DomainModels;

private:
    PlayerSessionPtr _session;
    PlayerReusableOperationContext _context;
    std::unique_ptr<Backend::Player> _player;
    Option<PlayerDataVersion> _version;
    std::uint64_t _replacements = 0;
};

}  // namespace Korvath::Backend
