#pragma once

#include "app/kernel/storey.h"
#include "device/sdk/zelk.h"

// The storeys that start the device's SDKs. Their keys and secrets are settings of the first scene, empty unless a
// deployment gives them, and are never logged.
namespace Korvath::App {

/// The publisher's SDK.
class ZelkService final : public Storey, public Engine::Object, public Device::IZelkServerDataDelegate {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ZelkService";

    void Read(Engine::Field& data);

    [[nodiscard]] const std::string& AppId() const { return _androidAppId; }
    [[nodiscard]] const std::string& AppSecret() const { return _androidAppSecret; }

    void loadServerDataDidFinished(const std::optional<std::string>&) override {}

private:
    void OnMount() override;

    std::string _sdkKey;
    std::string _iosAppId = "802";
    std::string _iosAppSecret;
    std::string _androidAppId = "803";
    std::string _androidAppSecret;
};

/// Asks the player to agree to the terms.
class IConsentPrompt {
public:
    /// Ends when the player has.
    virtual Task<> Show(std::string appId, std::string ppLink, std::string tosLink) = 0;

protected:
    ~IConsentPrompt() = default;
};

/// Holds the start-up until the player has consented, where the SDK says that this is needed.
class GdprService final : public Storey {
public:
    void Read(Engine::Field& data);

private:
    Task<> OnMountAsync(CancellationToken token) override;

    std::string _ppLink;
    std::string _tosLink;
    Engine::Ref<IConsentPrompt> _popup;
};

/// The social network's SDK. If it does not come up, that is logged and the start-up goes on.
class FacebookService final : public Storey {
    Task<> OnMountAsync(CancellationToken token) override;
};

/// The analytics service, which it also tells of pauses and of the end.
class TallyoService final : public Storey {
public:
    void Read(Engine::Field& data);

private:
    void OnMount() override;

    std::string _releaseToken;
};

/// The install-attribution service.
class AppsFlyerService final : public Storey {
public:
    void Read(Engine::Field& data);

private:
    void OnMount() override;
    void OnUnmount() override;

    std::string _devKey;
    std::string _appId;
};

}  // namespace Korvath::App
