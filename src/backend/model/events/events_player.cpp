/*
 * Routes an event down a tree of entities by its path, and throws when a path below an entity
 * leads to no descendant. `TryPlay` only plays the event, as replay needs, while `Pass` is the way
 * for a live change and also registers it.
 */
#include "backend/model/events/events_player.h"

#include <fmt/core.h>

namespace Korvath::Backend {

bool IEventsPlayer::TryPlay(const EventPath& path, const IEvent& event) {
    if (!path.StartsWith(_path)) {
        return false;
    }
    if (path == _path) {
        Play(event);
    } else if (auto* child = FindChild(path); !child || !child->TryPlay(path, event)) {
        ThrowUnexpectedEvent(path, event);
    }
    return true;
}

void IEventsPlayer::Pass(const IEvent& event) {
    // Registration comes first, so a context that refuses it by throwing, as the null context
    // does, leaves the entity's state untouched.
    _context.RegisterEvent(_path, event);
    Play(event);
}

IEventsPlayer* IEventsPlayer::FindChild(const EventPath& path) {
    for (auto* child : Underlying()) {
        if (path.StartsWith(child->Path())) {
            return child;
        }
    }
    return nullptr;
}

void ThrowUnexpectedEventType(const IEvent& event) {
    throw OrvaneException(fmt::format("Unexpected event type {}", TypeNameOf(event)));
}

void ThrowUnexpectedEvent(const EventPath& path, const IEvent& event) {
    throw OrvaneException(fmt::format("Unexpected event (path={},type={})", path.Value(), TypeNameOf(event)));
}

}  // namespace Korvath::Backend
