#pragma once

#include "app/kernel/storey.h"
#include "bindings/dispatcher.h"
#include "platform/composite_format.h"

namespace Korvath::Resources {
class LocalizationProvider;
class ResourceSystem;
}  // namespace Korvath::Resources

namespace Korvath::Battle {
struct AbilityDefinition;
}

namespace Korvath::App {

/// Every text in the player's language, else in English. It signals when the language changes.
/// Lookups never fail: a missing or broken text is logged, and comes back as "##key##".
class LocalizationService final : public PersistentStorey, public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.LocalizationService";
    static constexpr const char* DefaultLanguage = "en";
    static constexpr const char* CachedLanguageTagKey = "cached_language";

    void Read(Engine::Field& data) override;

    [[nodiscard]] std::string Get(std::string_view key) const;
    /// Fills "{0}", "{1}" and so on.
    [[nodiscard]] std::string Get(std::string_view key, std::span<const Text::FormatArgument> arguments) const;
    [[nodiscard]] static std::string NotFound(std::string_view key);

    /// Remembers the choice at once, even if the switch then fails.
    void ChangeLanguage(const std::string& languageCode);
    /// The player's choice, else "ru" on a Russian device, else "en".
    [[nodiscard]] static std::string GetLanguageTag();

private:
    Task<> OnMountAsync(CancellationToken token) override;
    Task<> SwitchLanguage(std::string languageCode);

    std::string _manifestUrl;
    std::shared_ptr<Resources::ResourceSystem> _resourceSystem;
    std::shared_ptr<Resources::LocalizationProvider> _localizationProvider;
};

namespace LocalizationUtils {

/// The text of "ability/<id>/desc", filled with the ability's options at that level.
[[nodiscard]] std::string GetAbilityLocalizedDescription(const LocalizationService& localization,
                                                         const Battle::AbilityDefinition& ability, int level);
/// The values of the options that its description shows, in their order there.
[[nodiscard]] std::vector<float> GetAbilityOptionForLocalization(const Battle::AbilityDefinition& ability,
                                                                 int robotLevel);

}  // namespace LocalizationUtils
}  // namespace Korvath::App
