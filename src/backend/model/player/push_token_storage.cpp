/*
 * Keeps a player's push tokens in a list that changes only in Play. Register and Remove look the
 * token up first and pass an event only when it would make a difference, so repeated calls leave
 * no trace in the events.
 */
#include "backend/model/player/push_token_storage.h"

#include <algorithm>

namespace Korvath::Backend {

PushTokenStorage PushTokenStorage::Empty(IOperationContext& context, const EventPath& parentPath) {
    return Restore(context, parentPath, {});
}

PushTokenStorage PushTokenStorage::Restore(IOperationContext& context, const EventPath& parentPath,
                                           const PushTokenStorageSnapshot& snapshot) {
    return {context, parentPath, snapshot.Tokens};
}

void PushTokenStorage::Register(const PushTokenId& id) {
    if (!Holds(id)) {
        Pass(PushTokenAdded{id});
    }
}

void PushTokenStorage::Remove(const PushTokenId& id) {
    if (Holds(id)) {
        Pass(PushTokenRemoved{id});
    }
}

void PushTokenStorage::Play(const IEvent& event) {
    if (const auto* added = std::get_if<PushTokenAdded>(&event)) {
        // Appends without a check, so it is the lookup in Register that prevents duplicates.
        _tokens.push_back({added->TokenId});
    } else if (const auto* removed = std::get_if<PushTokenRemoved>(&event)) {
        // Removes every equal token and does nothing when there is none.
        std::erase(_tokens, PushToken{removed->TokenId});
    }
}

bool PushTokenStorage::Holds(const PushTokenId& id) const {
    return std::ranges::find(_tokens, id, &PushToken::Id) != _tokens.end();
}

std::vector<PushToken> PushTokenStorageUnion::Tokens() const {
    return _underlying.IsReadonly() ? _underlying.Snapshot().Tokens : _underlying.Live().Tokens();
}

}  // namespace Korvath::Backend
