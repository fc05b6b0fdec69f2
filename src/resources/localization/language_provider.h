#pragma once

#include "resources/external_resource_provider.h"
#include "resources/localization/localization_provider.h"

namespace Korvath::Resources {

/// Where one language's table is, and in which version.
class LanguageInfo final : public ManageableContent {
public:
    LanguageInfo(std::string language, std::string downloadUrl, std::string version)
        : ManageableContent(std::move(downloadUrl), std::move(version)), Language(std::move(language)) {}

    std::string Language;

    [[nodiscard]] std::string GetKey() const override { return Language; }
    [[nodiscard]] std::string_view ClassName() const override { return "LanguageInfo"; }
};

/// The languages that there are, by key.
struct LocalizationManifest : OrderedMap<std::string, LanguageInfo> {
    static constexpr std::string_view TypeName = "LocalizationManifest";
    static constexpr const char* LoadableContentKey = "localizationManifest";

    [[nodiscard]] static LocalizationManifest FromJson(const nlohmann::ordered_json& json);
    /// The URL needs a "hashCode" parameter, unless it is empty and so stands for whichever version is cached.
    [[nodiscard]] static std::shared_ptr<const CustomLoadableContent> GetLocalizationManifestContent(
        const std::string& url);
};

/// A table that knows which version it is.
struct ResourceSystemLocalizationTable final : LocalizationTable {
    ResourceSystemLocalizationTable(const LocalizationTable& entries, LanguageInfo info)
        : LocalizationTable(entries), Info(std::move(info)) {}

    LanguageInfo Info;
};

/// Loads language tables through the resource system, as a manifest lists them. Main thread only. It must not outlive
/// the system, and once it is destroyed nobody is answered.
class ResourceSystemLanguageProvider : public ILanguageProvider {
public:
    using ManifestContent = std::shared_ptr<const CustomLoadableContent>;

    ResourceSystemLanguageProvider(ResourceSystem& resourceSystem,
                                   std::shared_ptr<const IResourceCreator> manifestCreator,
                                   std::shared_ptr<const IResourceCreator> tableCreator,
                                   bool tryToLoadOldVersionOnError = false, LoadMode mode = LoadMode::Default,
                                   bool useSyncLoadingForOfflineMode = false);

    bool TryToLoadOldVersionOnError;
    LoadMode Mode;
    bool UseSyncLoadingForOfflineMode;
    /// Its tables are reused when they are of the version asked for. May be null; not owned.
    const LocalizationProvider* Localization = nullptr;

    /// A failure changes nothing.
    void Initialize(const std::string& manifestUrl, OnResponse response);
    /// Without content it resets.
    void Initialize(ManifestContent content, OnResponse response);
    void Reset();

    [[nodiscard]] bool IsInitialized() const { return _manifest != nullptr; }
    [[nodiscard]] const std::shared_ptr<const LocalizationManifest>& Manifest() const { return _manifest; }
    [[nodiscard]] const ManifestContent& LocalizationManifestContent() const { return _manifestContent; }

    void LoadLocalization(const std::string& languageKey, OnResponseOf<LocalizationTablePtr> response) override;
    [[nodiscard]] const std::vector<std::string>& GetSupportedLanguages() const { return _supportedLanguages; }
    [[nodiscard]] bool IsSupportedLanguage(const std::string& languageKey) const;

private:
    template <typename T>
    void LoadDocument(const ContentPtr& content, OnResponseOf<std::shared_ptr<T>> response);
    [[nodiscard]] SimpleResponse Apply(LocalizationManifest manifest, ManifestContent content);
    void LoadOrReuse(const LanguageInfo& info, OnResponseOf<LocalizationTablePtr> response);
    [[nodiscard]] std::optional<LanguageInfo> CachedVersionOf(const LanguageInfo& info) const;

    ExternalResourceProvider& _external;
    std::shared_ptr<const LocalizationManifest> _manifest;
    ManifestContent _manifestContent;
    /// From a normalised key to the language's own.
    OrderedMap<std::string, std::string> _languageKeys;
    std::vector<std::string> _supportedLanguages;
    std::shared_ptr<void> _life = std::make_shared<bool>();
};

/// Asks a main provider, and a default one when that fails.
class FallbackResourceSystemLanguageProvider : public ILanguageProvider {
public:
    using ManifestContent = ResourceSystemLanguageProvider::ManifestContent;

    FallbackResourceSystemLanguageProvider(ResourceSystem& resourceSystem,
                                           const std::shared_ptr<const IResourceCreator>& manifestCreator,
                                           const std::shared_ptr<const IResourceCreator>& tableCreator)
        : MainLanguageProvider(resourceSystem, manifestCreator, tableCreator),
          DefaultLanguageProvider(resourceSystem, manifestCreator, tableCreator) {}

    ResourceSystemLanguageProvider MainLanguageProvider;
    ResourceSystemLanguageProvider DefaultLanguageProvider;
    Event<const std::string&, const std::exception_ptr&> MainProviderErrorOccured;

    void Initialize(ManifestContent defaultContent, ManifestContent mainContent, LoadMode mainMode,
                    OnResponse response);
    void SetLocalizationProvider(const LocalizationProvider* provider);

    void LoadLocalization(const std::string& languageKey, OnResponseOf<LocalizationTablePtr> response) override;
    [[nodiscard]] const std::vector<std::string>& GetSupportedLanguages() const {
        return Current().GetSupportedLanguages();
    }
    [[nodiscard]] bool IsSupportedLanguage(const std::string& languageKey) const {
        return Current().IsSupportedLanguage(languageKey);
    }

protected:
    virtual void OnMainProviderErrorOccured(const std::string& languageKey, const std::exception_ptr& error) {
        MainProviderErrorOccured.Raise(languageKey, error);
    }

private:
    [[nodiscard]] const ResourceSystemLanguageProvider& Current() const {
        return MainLanguageProvider.IsInitialized() ? MainLanguageProvider : DefaultLanguageProvider;
    }
};

}  // namespace Korvath::Resources
