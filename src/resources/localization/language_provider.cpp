/*
 * Reads a manifest of languages, points its table URLs at the manifest's host, and loads a
 * language's table on request. Initialize gets the manifest and Apply checks and installs it;
 * after that LoadLocalization can resolve a key to a record and ask LoadOrReuse for its table,
 * which may already be held by the localization provider. If loading fails, an older cached
 * version can be tried. The fallback provider joins two such providers and turns to the default
 * one when the main one is not initialized or fails. Results and most failures arrive through the
 * response, which may be called before the method returns.
 */
#include "resources/localization/language_provider.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "common/uri.h"
#include "engine/log.h"

namespace Korvath::Resources {
namespace {

using Common::Uri;
using Common::ResponseExtensions::Call;
using Json = nlohmann::ordered_json;

// Both the stored keys and the ones asked for pass through here, so " EN " finds "en".
std::string Normalized(const std::string& languageKey) {
    return Text::ToLower(Text::Trim(languageKey));
}

// Null becomes an empty text and a number its digits, so a version written as 12 reads "12". Other
// values that are not strings, such as a boolean or an array, make get throw.
std::string TextOf(const Json& value) {
    return value.is_null() ? "" : (value.is_number() ? value.dump() : value.get<std::string>());
}

LanguageInfo ReadLanguage(const Json::object_t& record) {
    // Names match without regard to case and the first match in the document wins; a missing
    // member reads as an empty text.
    const auto member = [&](std::string_view name) {
        const auto found =
            std::ranges::find_if(record, [&](auto& entry) { return Text::EqualsIgnoreCase(entry.first, name); });
        return found == record.end() ? "" : TextOf(found->second);
    };
    // The version given here also becomes the digest. A HashCode member, if there is one, later
    // replaces both.
    LanguageInfo info(member("Language"), member("DownloadUrl"), member("versionCode"));
    // Setting the version overwrites the digest, so the document's order decides.
    for (const auto& [name, value] : record) {
        // With MD5 "a" before HashCode "b" both end up as "b"; in the reverse order the version is
        // "b" and the digest "a".
        if (Text::EqualsIgnoreCase(name, "HashCode")) {
            info.SetHashCode(TextOf(value));
        } else if (Text::EqualsIgnoreCase(name, "MD5")) {
            info.SetMD5(TextOf(value));
        } else if (Text::EqualsIgnoreCase(name, "CustomInfo")) {
            for (const auto& entry : value.items()) {
                info.SetCustomInfo(entry.key(), TextOf(entry.value()));
            }
        }
    }
    return info;
}

/// Tables come from the manifest's own scheme and host, wherever it says they are.
void Rebase(LocalizationManifest& manifest, const std::string& manifestUrl) {
    // A malformed URL is logged and left as it was, so one bad entry does not stop the others from
    // being rebased.
    const auto logFailure = [](auto action) {
        try {
            action();
        } catch (const Common::UriFormatException&) {
            Engine::Log::Exception(std::current_exception());
        }
    };
    std::optional<Uri> base;
    // Without a usable manifest URL the base stays empty and the loop leaves the table URLs
    // unchanged.
    if (!manifestUrl.empty()) {
        logFailure([&] { base = Uri::Parse(manifestUrl); });
    }
    for (auto& entry : manifest) {
        if (auto& url = entry.second.DownloadUrl; base && !url.empty()) {
            logFailure([&] {
                // A text without "://" is taken as a path, so "tables/en.json" gets a slash and
                // then the manifest's scheme and host in front. An absolute URL keeps just its
                // path and query.
                const auto path = url.find("://") == url.npos ? url : Uri::Parse(url).PathAndQuery();
                url = fmt::format("{}://{}{}{}", base->Scheme, base->Host, path.starts_with('/') ? "" : "/",
                                  Uri::EscapePath(path));
            });
        }
    }
}

}  // namespace

LocalizationManifest LocalizationManifest::FromJson(const Json& json) {
    LocalizationManifest manifest;
    for (const auto& [key, record] : json.get_ref<const Json::object_t&>()) {
        // LoadLocalization later searches the manifest by the record's Language, so the key of a
        // record has to equal that text. A document or record that is not an object makes get_ref
        // throw.
        manifest.Set(key, ReadLanguage(record.get_ref<const Json::object_t&>()));
    }
    return manifest;
}

std::shared_ptr<const CustomLoadableContent> LocalizationManifest::GetLocalizationManifestContent(
    const std::string& url) {
    // An empty URL yields an empty version, not an absent one, and so passes the check below.
    const auto version = url.empty() ? "" : Uri::Parse(url).GetUrlParam(LoadableContent::HashCodeParam);
    if (!version) {
        throw Exception("No hash code param found");
    }
    return std::make_shared<CustomLoadableContent>(LoadableContentKey, url, *version);
}

ResourceSystemLanguageProvider::ResourceSystemLanguageProvider(ResourceSystem& resourceSystem,
                                                               std::shared_ptr<const IResourceCreator> manifestCreator,
                                                               std::shared_ptr<const IResourceCreator> tableCreator,
                                                               bool tryToLoadOldVersionOnError, LoadMode mode,
                                                               bool useSyncLoadingForOfflineMode)
    : TryToLoadOldVersionOnError(tryToLoadOldVersionOnError),
      Mode(mode),
      UseSyncLoadingForOfflineMode(useSyncLoadingForOfflineMode),
      _external(External(resourceSystem)) {
    // The creators go to the external provider, which is shared through the system, and replace
    // those set there before for these two types.
    _external.SetResourceCreator<LocalizationManifest>(std::move(manifestCreator));
    _external.SetResourceCreator<LocalizationTable>(std::move(tableCreator));
}

template <typename T>
void ResourceSystemLanguageProvider::LoadDocument(const ContentPtr& content,
                                                  OnResponseOf<std::shared_ptr<T>> response) {
    // The synchronous path needs both the Offline mode and the flag, and it answers before this
    // call returns.
    if (Mode != LoadMode::Offline || !UseSyncLoadingForOfflineMode) {
        // The responses passed in here use this object. Its destruction releases _life, so a load
        // that finishes later finds the weak pointer expired and drops the answer.
        const auto unlessGone = [life = std::weak_ptr(_life), response = std::move(response)](const auto& loaded) {
            if (!life.expired()) {
                response(loaded);
            }
        };
        _external.LoadExternal<T>(content, unlessGone, {.Mode = Mode});
        return;
    }
    std::shared_ptr<T> document;
    // The try covers the read alone. Were the final response inside it, an exception thrown by the
    // caller's response would be caught and answered a second time.
    try {
        document = _external.LoadExternal<T>(*content);
    } catch (...) {
        return response(std::current_exception());
    }
    response(document);
}

void ResourceSystemLanguageProvider::Initialize(const std::string& manifestUrl, OnResponse response) {
    // A URL without a version throws from here instead of reaching the response. An empty URL
    // makes a content with an empty version, which is not the same as passing no content and does
    // not reset.
    Initialize(LocalizationManifest::GetLocalizationManifestContent(manifestUrl), std::move(response));
}

void ResourceSystemLanguageProvider::Initialize(ManifestContent content, OnResponse response) {
    if (!content) {
        Reset();
        Call(response);
    } else if (IsInitialized() && _manifestContent->HashCode() == content->HashCode()) {
        // The version is already held, so nothing is loaded. A copy of the manifest is applied
        // again, because the new content may have a different URL to rebase the tables on.
        response(Apply(*_manifest, content));
    } else {
        LoadDocument<LocalizationManifest>(content, [=, this](const auto& loaded) {
            response(loaded.Success() ? Apply(*loaded.Object(), content) : loaded.Error());
        });
    }
}

void ResourceSystemLanguageProvider::Reset() {
    _languageKeys.Clear();
    _manifest = nullptr;
    _manifestContent = nullptr;
}

void ResourceSystemLanguageProvider::LoadLocalization(const std::string& languageKey,
                                                      OnResponseOf<LocalizationTablePtr> response) {
    if (!IsInitialized()) {
        return Call(response, Failure("Language provider is not initialized"));
    }
    // Two steps: the normalised key gives the language's own spelling, and that spelling finds the
    // record.
    const auto* language = _languageKeys.Find(Normalized(languageKey));
    const auto* info = language ? _manifest->Find(*language) : nullptr;
    if (!info) {
        return Call(response,
                    Failure(fmt::format("Language with key '{}' doesn't exist in language manifest", languageKey)));
    }
    // The record is copied, since another Initialize may replace the manifest while the table is
    // loading.
    LoadOrReuse(*info, [this, info = *info, response](const ObjectResponse<LocalizationTablePtr>& wanted) {
        const auto older = wanted.HasErrors() && TryToLoadOldVersionOnError ? CachedVersionOf(info) : std::nullopt;
        if (!older) {
            return response(wanted);
        }
        // The older version is tried once. If that fails too, the caller gets the error of the
        // version originally wanted.
        LoadOrReuse(*older, [=](const auto& loaded) { response(loaded.Success() ? loaded : wanted); });
    });
}

bool ResourceSystemLanguageProvider::IsSupportedLanguage(const std::string& languageKey) const {
    if (languageKey.empty()) {
        throw ArgumentNullException("The language key is empty.", "languageKey");
    }
    return _languageKeys.Contains(Normalized(languageKey));
}

SimpleResponse ResourceSystemLanguageProvider::Apply(LocalizationManifest manifest, ManifestContent content) {
    OrderedMap<std::string, std::string> keys;
    std::vector<std::string> languages;
    for (const auto& [key, info] : manifest) {
        // Spellings that normalise alike clash, such as "EN" and "en". The new maps are still
        // local at this point, so returning here leaves the installed manifest as it was.
        if (!keys.TryAdd(Normalized(info.Language), info.Language)) {
            return Failure(fmt::format("Language '{}' is in the language manifest twice", info.Language));
        }
        languages.push_back(info.Language);
    }
    // Works on this method's own copy, before it is shared as const.
    Rebase(manifest, content->DownloadUrl);
    _languageKeys = std::move(keys);
    _supportedLanguages = std::move(languages);
    _manifest = std::make_shared<LocalizationManifest>(std::move(manifest));
    _manifestContent = std::move(content);
    return {};
}

void ResourceSystemLanguageProvider::LoadOrReuse(const LanguageInfo& info,
                                                 OnResponseOf<LocalizationTablePtr> response) {
    if (Localization) {
        const auto& held = Localization->CurrentLanguage() == info.Language ? Localization->LanguageLocalizations()
                                                                            : Localization->DefaultLocalizations();
        // A held table without version details, such as the empty one for no language, gives null
        // here and is not reused. The language is compared as well, since the default table was
        // picked above without looking at its name.
        const auto* table = dynamic_cast<const ResourceSystemLocalizationTable*>(held.get());
        if (table && table->Info.Language == info.Language && table->Info.HashCode() == info.HashCode()) {
            return response(held);
        }
    }
    LoadDocument<LocalizationTable>(std::make_shared<LanguageInfo>(info), [=](const auto& loaded) {
        if (loaded.HasErrors()) {
            return Call(response, loaded.Error());
        }
        // The table is stored together with its record, which is what lets a later call recognise
        // its version and reuse it.
        Call<LocalizationTablePtr>(response, std::make_shared<ResourceSystemLocalizationTable>(*loaded.Object(), info));
    });
}

std::optional<LanguageInfo> ResourceSystemLanguageProvider::CachedVersionOf(const LanguageInfo& info) const {
    // The empty version stands for whichever one is cached. Once found, the stored version is
    // written into the record, so the following load asks for exactly that one.
    LanguageInfo anyVersion(info.Language, info.DownloadUrl, "");
    const auto& loader = _external.Loader();
    const auto stored =
        _external.IsInCache(anyVersion)
            ? loader.FileCache().GetCachedVersion(loader.FileCacheFileInfoProvider().GetFileInfo(anyVersion))
            : std::nullopt;
    if (!stored) {
        return std::nullopt;
    }
    anyVersion.SetHashCode(stored->HashCode);
    return anyVersion;
}

void FallbackResourceSystemLanguageProvider::Initialize(ManifestContent defaultContent, ManifestContent mainContent,
                                                        LoadMode mainMode, OnResponse response) {
    // The main provider starts after the default one has answered, whether that succeeded or not,
    // so the final response can report on both.
    DefaultLanguageProvider.Initialize(std::move(defaultContent), [=, this](const SimpleResponse& fallback) {
        MainLanguageProvider.Mode = mainMode;
        MainLanguageProvider.Initialize(mainContent, [=, this](const SimpleResponse& main) {
            std::string lines;
            if (main.HasErrors()) {
                // Drops any manifest from an earlier initialization, so that later calls go to the
                // default provider.
                MainLanguageProvider.Reset();
                lines += fmt::format("Main provider initialization error. Main language provider reseted. Error : {}\n",
                                     Describe(main.Error()));
            }
            if (fallback.HasErrors()) {
                lines += fmt::format("Default provider initialization error: {}\n", Describe(fallback.Error()));
            }
            // A failure of either provider is reported, even when the other is ready for use.
            response(lines.empty() ? nullptr : Failure(lines));
        });
    });
}

void FallbackResourceSystemLanguageProvider::SetLocalizationProvider(const LocalizationProvider* provider) {
    MainLanguageProvider.Localization = DefaultLanguageProvider.Localization = provider;
}

void FallbackResourceSystemLanguageProvider::LoadLocalization(const std::string& languageKey,
                                                              OnResponseOf<LocalizationTablePtr> response) {
    if (!MainLanguageProvider.IsInitialized()) {
        return DefaultLanguageProvider.LoadLocalization(languageKey, std::move(response));
    }
    MainLanguageProvider.LoadLocalization(languageKey, [=, this](const ObjectResponse<LocalizationTablePtr>& main) {
        // The empty key is ruled out first because IsSupportedLanguage throws for it. A default
        // provider without a manifest supports no language, so the main provider's error is then
        // passed on.
        if (main.Success() || languageKey.empty() || !DefaultLanguageProvider.IsSupportedLanguage(languageKey)) {
            return response(main);
        }
        OnMainProviderErrorOccured(languageKey, main.Error());
        DefaultLanguageProvider.LoadLocalization(languageKey, response);
    });
}

}  // namespace Korvath::Resources
