/*
 * Sends queued notifications to the player's tokens, picking the service by token type and
 * dropping from the player's storage the tokens that a service rejects.
 */
#include "backend/engine/infrastructure/services.h"

namespace Korvath::Backend {

void CompositeNotificationService::Send(const PushTokenId& token, const PushNotification& message) {
    const auto service = GetOptional(_services, token.PushServiceType);
    if (!service) {
        throw OrvaneException("Push notification can't be sent to " + ToString(token.PushServiceType) +
                              " because service isn't configured.");
    }
    service->Send(token, message);
}

void PushNotificationImplementation::ProcessNotifications(IPushNotificationService& service) {
    for (const auto& notification : _notifications) {
        // Looked up inside the loop, so an empty queue needs no cached player.
        auto& storage = TokensStorage();
        for (const auto& token : storage.Tokens()) {
            // Only a rejected token is handled here. Another exception, such as the one for a
            // token type with no service, ends the whole run, and the later tokens and
            // notifications are not sent.
            try {
                service.Send(token.Id, notification);
            } catch (const InvalidPushTokenException& rejection) {
                storage.Remove(token.Id);
                LogManager::Create(TypeName)->Message(
                    LogLevel::Debug, "Push token '" + token.Id.ToString() + "' removed: " + rejection.Message());
            }
        }
    }
}

IPushTokenStorage& PushNotificationImplementation::TokensStorage() const {
    if (!_playerState.Player()) {
        throw OrvaneException("Player field is null in PlayerState");
    }
    return _playerState.Player()->PushTokenStorage;
}

}  // namespace Korvath::Backend
