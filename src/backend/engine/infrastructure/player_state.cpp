#include "backend/engine/infrastructure/player_state.h"

namespace Korvath::Backend {

IOperationContext& PlayerReusableOperationContext::Delegate() const {
    Ensure::That(_operationContext != nullptr, "The player is used outside a unit of work.");
    return *_operationContext;
}

void PlayerReusableOperationContext::RegisterEvent(const EventPath& path, const IEvent& event) {
    // Counted before it is passed on: an entity plays an event only once it is registered.
    ++_registered;
    if (BeforeEvent) {
        BeforeEvent(path);
    }
    Delegate().RegisterEvent(path, event);
}

void PlayerState::SetPlayer(PlayerDataVersion version, std::unique_ptr<Backend::Player> player) {
    DetachPlayer();
    _version = version;
    _player = std::move(player);
}

void PlayerState::DetachPlayer() {
    ++_replacements;
    ++_generation;
    DomainModels.clear();
    _player.reset();
    _version = None;
}

namespace {

template <typename TEntity>
void Keep(std::optional<typename TEntity::Snapshot>& kept, const TEntity& entity, const EventPath& path) {
    if (!kept && path.StartsWith(entity.Path())) {
        kept = entity.CreateSnapshot();
    }
}

/// Made again in its place from what it was: restoring from its own snapshot only allocates, and an entity half put
/// back could not be used nor freed, so a failure there ends the process, whose store holds what was committed.
template <typename TEntity>
void PutBack(TEntity& entity, IOperationContext& context,
             const std::optional<typename TEntity::Snapshot>& kept) noexcept {
    if (kept) {
        std::destroy_at(&entity);
        ::new (static_cast<void*>(&entity)) TEntity(TEntity::Restore(context, EventPath::Root(), *kept));
    }
}

}  // namespace

void PlayerState::KeepUndo() {
    _undo.emplace();
    _undo->Generation = _generation;
    _undo->Version = _version;
    _undo->LastUsedCatalog = LastUsedCatalog;
    if (_player) {
        _undo->ProtectedPersonalDataInfo = _player->ProtectedPersonalDataInfo;
    }
}

void PlayerState::KeepBefore(const EventPath& path) {
    if (!_undo) {
        return;
    }
    // Once the change that it was kept for has been saved, or the player replaced, nothing takes it back.
    if (!_player || _undo->Generation != _generation || _undo->Version != _version) {
        _undo.reset();
        return;
    }
    auto& undo = *_undo;
    const auto& player = *_player;
    // Of the inventory, which a large player is mostly made of, only the items that change are kept; a change of the
    // inventory itself is taken back by reading the player again.
    if (path.StartsWith(player.Inventory.Path())) {
        if (const auto* item = player.Inventory.ItemAt(path); !item) {
            undo.IsInventoryChanged = true;
        } else if (std::ranges::none_of(undo.Items, [&](const ItemSnapshot& kept) { return kept.Id == item->Id(); })) {
            undo.Items.push_back(item->CreateSnapshot());
        }
        return;
    }
    Keep(undo.Experiments, player.Experiments, path);
    Keep(undo.Profile, player.Profile, path);
    Keep(undo.Wallet, player.Wallet, path);
    Keep(undo.Schedule, player.Schedule, path);
    Keep(undo.PushTokenStorage, player.PushTokenStorage, path);
    Keep(undo.Migrations, player.Migrations, path);
}

bool PlayerState::Undo() noexcept {
    auto undo = std::move(_undo);
    _undo.reset();
    if (!undo || !_player || undo->Generation != _generation || undo->IsInventoryChanged) {
        return false;
    }
    auto& player = *_player;
    try {
        for (const auto& item : undo->Items) {
            player.Inventory.PutBack(item);
        }
    } catch (...) {
        // Items put back before are as they were, the others as the change left them: the player is to be read again.
        return false;
    }
    PutBack(player.Experiments, _context, undo->Experiments);
    PutBack(player.Profile, _context, undo->Profile);
    PutBack(player.Wallet, _context, undo->Wallet);
    PutBack(player.Schedule, _context, undo->Schedule);
    PutBack(player.PushTokenStorage, _context, undo->PushTokenStorage);
    PutBack(player.Migrations, _context, undo->Migrations);
    player.ProtectedPersonalDataInfo = std::move(undo->ProtectedPersonalDataInfo);
    LastUsedCatalog = std::move(undo->LastUsedCatalog);
    _version = std::move(undo->Version);
    ++_replacements;
    return true;
}

}  // namespace Korvath::Backend
