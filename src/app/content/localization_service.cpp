/*
 * Looks up texts by key and switches the language they come in. The mount loads a manifest, then
 * the tables for the chosen language, then sets the number marks and signals; a failure at either
 * load stops it there. A later change of language stores the choice and runs a similar switch as a
 * task. Ability descriptions build on the plain lookup: they fetch a pattern and fill it with
 * option values for a level.
 */
#include "app/content/localization_service.h"

#include "app/content/resource_service.h"
#include "app/kernel/trace.h"
#include "battle/abilities/ability_definition.h"
#include "engine/application.h"
#include "engine/preference_store.h"
#include "engine/scene/field.h"
#include "platform/stable_sort.h"
#include "resources/localization/language_provider.h"

namespace Korvath::App {
namespace {

using namespace Resources;

constexpr Trace Log("LocalizationService");

/// A callback whose answer can be awaited.
struct SimpleResponseRequest : TaskCompletionSource<SimpleResponse> {
    [[nodiscard]] OnResponse Callback() const {
        // The callback carries its own copy of the source, so it stays usable after the caller's
        // local has gone.
        return [source = *this](const SimpleResponse& response) { source.TrySetResult(response); };
    }
};

/// A language not listed writes "2,200.5".
Text::NumberMarks NumberMarksOf(std::string_view language) {
    // Russian groups digits with a no-break space, which keeps a number on one line, and has a
    // decimal comma: 2200.5 is written "2 200,5".
    if (language == "ru") {
        return {.Group = "\u00a0", .Decimal = ","};
    }
    return {};
}

}  // namespace

void LocalizationService::Read(Engine::Field& data) {
    data.Require("manifestUrl", _manifestUrl);
}

std::string LocalizationService::Get(std::string_view key) const {
    try {
        // Before the mount has made a provider the text is empty, so the marked key comes back, as
        // it does for an empty entry.
        const auto text = _localizationProvider ? _localizationProvider->GetLocalization(key, true) : "";
        return text.empty() ? NotFound(key) : text;
    } catch (const Exception& error) {
        Log.Warning("Invalid localization format: {}", error.what());
        return NotFound(key);
    }
}

std::string LocalizationService::Get(std::string_view key, std::span<const Text::FormatArgument> arguments) const {
    try {
        const auto text = _localizationProvider ? _localizationProvider->GetLocalization(key, true) : "";
        // Formatting happens inside the try, so a pattern that does not fit its arguments also
        // ends as the marked key.
        return text.empty() ? NotFound(key) : Text::FormatAll(text, arguments);
    } catch (const Exception& error) {
        Log.Error("Invalid localization format: {}", error.what());
        return NotFound(key);
    }
}

std::string LocalizationService::NotFound(std::string_view key) {
    return fmt::format("##{}##", key);
}

void LocalizationService::ChangeLanguage(const std::string& languageCode) {
    // Stored first, so that a choice made before there is a provider is picked up by the mount
    // through GetLanguageTag.
    Engine::Preferences().SetString(CachedLanguageTagKey, languageCode);
    if (_localizationProvider) {
        Tasks().Run(SwitchLanguage(languageCode));
    }
}

std::string LocalizationService::GetLanguageTag() {
    const auto chosen = Engine::Preferences().GetString(CachedLanguageTagKey);
    return !chosen.empty() ? chosen : (Engine::App().SystemLanguage == "ru" ? "ru" : DefaultLanguage);
}

Task<> LocalizationService::OnMountAsync(CancellationToken) {
    _resourceSystem = Kernel().Locate<ResourceService>().System();
    const auto languages = std::make_shared<ResourceSystemLanguageProvider>(
        *_resourceSystem, std::make_shared<JSONResourceCreator<LocalizationManifest>>(),
        std::make_shared<JSONResourceCreator<LocalizationTable>>(), false, LoadMode::Offline, false);
    // From here on lookups go to the provider, although no table has been asked for yet.
    _localizationProvider = std::make_shared<LocalizationProvider>(languages);

    const SimpleResponseRequest manifest;
    languages->Initialize(_manifestUrl, manifest.Callback());
    // The tables are asked for only after the manifest has arrived without errors.
    if (const auto response = co_await manifest.GetTask(); response.HasErrors()) {
        Log.Error("Language provider initialization error:\n{}", Describe(response.Error()));
        co_return;
    }
    Log.Info("Language provider initialized successfully");

    const SimpleResponseRequest tables;
    _localizationProvider->Initialize(GetLanguageTag(), DefaultLanguage, tables.Callback());
    if (const auto response = co_await tables.GetTask(); response.HasErrors()) {
        Log.Error("Localization provider initialization error:\n{}", Describe(response.Error()));
        co_return;
    }
    Log.Info("Localization provider initialized successfully");
    // The marks follow the language the provider reports, not the one requested, so numbers match
    // the texts if the two differ. They are set before the signal, so that whoever reads again on
    // it gets both.
    Text::SetNumberMarks(NumberMarksOf(_localizationProvider->Language()));
    Signal();
}

Task<> LocalizationService::SwitchLanguage(std::string languageCode) {
    const SimpleResponseRequest request;
    _localizationProvider->SetLanguage(languageCode, request.Callback());
    if (const auto response = co_await request.GetTask(); response.HasErrors()) {
        Log.Error("Localization provider set language error:\n{}", Describe(response.Error()));
    } else {
        Log.Info("Set language success: {}", languageCode);
        Text::SetNumberMarks(NumberMarksOf(_localizationProvider->Language()));
    }
    // Sent after a failed switch too; only the number marks are left alone then.
    Signal();
}

std::string LocalizationUtils::GetAbilityLocalizedDescription(const LocalizationService& localization,
                                                              const Battle::AbilityDefinition& ability, int level) {
    const auto values = GetAbilityOptionForLocalization(ability, level);
    // The id is lowered to match the keys: "Dash" looks up "ability/dash/desc".
    const auto key = fmt::format("ability/{}/desc", Text::ToLower(ability.id));
    auto pattern = localization.Get(key);
    try {
        return Text::FormatAll(pattern, std::vector<Text::FormatArgument>(values.begin(), values.end()));
    } catch (const FormatException&) {
        Engine::Log::Error("[LocalizationUtils] wrong params format for locKey = " + key);
        // Here the unfilled pattern comes back, placeholders and all, rather than the marked key.
        return pattern;
    }
}

std::vector<float> LocalizationUtils::GetAbilityOptionForLocalization(const Battle::AbilityDefinition& ability,
                                                                      int robotLevel) {
    // A copy, so that filtering and sorting leave the definition as it is. A negative order keeps
    // an option out of the description.
    auto shown = ability.options;
    std::erase_if(shown, [](const auto& option) { return option.locFormatOrder < 0; });
    // The order only ranks the options; the placeholder number is the place after sorting. Orders
    // 2, -1 and 0 give the third option as {0} and the first as {1}. Equal orders keep the
    // definition's sequence.
    StableSort(shown, [](const auto& left, const auto& right) { return left.locFormatOrder < right.locFormatOrder; });

    std::vector<float> values;
    for (const auto& option : shown) {
        values.push_back(option.GetValue(robotLevel));
    }
    return values;
}

}  // namespace Korvath::App
