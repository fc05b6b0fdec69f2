/*
 * Logs the client in through the gateway and keeps the install token, the player id and the link
 * index in the preferences. `Authorize` sends the saved token if there is one, stores the received
 * token only when none was saved, then records the player id.
 */
#include "app/meta/client_auth.h"

#include "app/kernel/trace.h"
#include "device/sdk/tallyo.h"
#include "engine/preference_store.h"
#include "gateway/sandbox/sandbox.h"

namespace Korvath::App::ClientAuth {
namespace {

constexpr Trace Log("MetaService");

Task<Gateway::IAuthResult> LogIn(Gateway::Sandbox* sandbox) {
    Gateway::Factors factors;
    // An empty token counts as none, and the factor is left out.
    if (!Token().empty()) {
        factors.InstallToken = Gateway::InstallToken{Token()};
    }
    try {
        co_return co_await sandbox->AuthAsync(factors, {});
    } catch (...) {
        throw Exception("Can't auth with saved token", std::current_exception());
    }
}

}  // namespace

int MetaLinkIndex() {
    return Engine::Preferences().GetInt(MetaLinkIndexKey);
}

void SetMetaLinkIndex(int index) {
    Engine::Preferences().SetInt(MetaLinkIndexKey, index);
}

std::string Token() {
    return Engine::Preferences().GetString(ClientTokenKey);
}

void SetToken(std::string token) {
    // Doesn't call `Save`; in `Authorize` the later `SavePlayerId` does.
    Engine::Preferences().SetString(ClientTokenKey, std::move(token));
}

void SavePlayerId(const std::string& playerId) {
    Engine::Preferences().SetString(PlayerIdKey, playerId);
    Engine::Preferences().Save();
}

Task<Backend::PlayerId> Authorize(Gateway::Sandbox* sandbox) {
    const auto result = co_await LogIn(sandbox);
    const auto* login = std::get_if<Gateway::AuthResult::Authenticated>(&result);
    if (!login) {
        throw Exception("Authorization failed. Delete install token...");
    }

    // A token among the used factors is preferred to an unused one. With neither, the login still
    // succeeds, but the player id is not saved.
    const auto& bound = login->Used.InstallToken ? login->Used.InstallToken : login->Unused.InstallToken;
    if (!bound) {
        Log.Error("No install token exists!");
        co_return login->PlayerId;
    }
    // A saved token is never replaced here: a different one from the server is only logged.
    if (Token().empty()) {
        SetToken(bound->Value);
    } else if (Token() != bound->Value) {
        Log.Error("The saved install token differs from the one received from the server");
    }
    const auto& playerId = login->PlayerId.Value();
    Log.Info("PlayerId: {}", playerId);
    SavePlayerId(playerId);
    Device::Tallyo::Identify(playerId);
    co_return login->PlayerId;
}

}  // namespace Korvath::App::ClientAuth
