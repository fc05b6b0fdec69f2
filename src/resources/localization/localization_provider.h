#pragma once

#include <deque>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "platform/text.h"
#include "resources/resource_request.h"

namespace Korvath::Resources {

/// The texts of one language by key. An entry may be there without a text.
struct LocalizationTable : std::unordered_map<std::string, std::optional<std::string>, Text::Hash, std::equal_to<>> {
    static constexpr std::string_view TypeName = "LocalizationTable";

    using unordered_map::unordered_map;
    LocalizationTable() = default;
    LocalizationTable(const LocalizationTable&) = default;
    LocalizationTable(LocalizationTable&&) = default;
    virtual ~LocalizationTable() = default;

    [[nodiscard]] static LocalizationTable FromJson(const nlohmann::ordered_json& json);
};

using LocalizationTablePtr = std::shared_ptr<const LocalizationTable>;

class ILanguageProvider {
public:
    virtual ~ILanguageProvider() = default;
    virtual void LoadLocalization(const std::string& languageKey, OnResponseOf<LocalizationTablePtr> response) = 0;
};

/// Looks texts up in the current language and then in the default one. Switches take effect in the order in which they
/// were asked for, whichever load ends first. Main thread only; once it is destroyed, nobody is answered.
class LocalizationProvider {
public:
    static constexpr const char* DefaultLanguageCode = "en";

    explicit LocalizationProvider(std::shared_ptr<ILanguageProvider> languageProvider = nullptr)
        : LanguageProvider(std::move(languageProvider)) {}
    LocalizationProvider(const LocalizationProvider&) = delete;
    LocalizationProvider& operator=(const LocalizationProvider&) = delete;

    std::shared_ptr<ILanguageProvider> LanguageProvider;
    std::function<void(const std::string& language)> LanguageChanged;

    [[nodiscard]] std::string Language() const { return _current.Language.value_or(DefaultLanguage()); }
    /// As stored: none before the first switch, and while a loaded one waits for an earlier switch.
    [[nodiscard]] const std::optional<std::string>& CurrentLanguage() const { return _current.Language; }
    [[nodiscard]] std::string DefaultLanguage() const { return _default.Language.value_or(DefaultLanguageCode); }
    [[nodiscard]] const LocalizationTablePtr& LanguageLocalizations() const { return _current.Table; }
    [[nodiscard]] const LocalizationTablePtr& DefaultLocalizations() const { return _default.Table; }

    void Initialize(const std::string& language, const std::string& defaultLanguage, OnResponse response);
    void SetLanguage(const std::string& language, OnResponse response, bool forceReload = false);
    void SetDefaultLanguage(const std::string& defaultLanguage, OnResponse response, bool forceReload = false);

    /// A missing text gives its key, unless `throwOnMissing` is set.
    [[nodiscard]] std::string GetLocalization(std::string_view localizationKey, bool throwOnMissing = false) const;

private:
    /// One switch of a language, answered in the order of asking.
    struct LanguageRequest {
        OnResponse Respond;
        /// Puts the delivered table and language in place.
        std::function<void(const std::string& language, LocalizationTablePtr table)> Apply;
        std::optional<SimpleResponse> Response;
        bool Processed = false;
        std::string Language;
        LocalizationTablePtr LocalizationTable;
        Event<> RequestCompleted;

        [[nodiscard]] bool Completed() const { return Response.has_value(); }
        /// A table on success, an error otherwise.
        void Complete(const ObjectResponse<LocalizationTablePtr>& response, const std::string& language);
    };

    /// The current or the default language.
    struct Slot {
        std::optional<std::string> Language;
        LocalizationTablePtr Table = std::make_shared<LocalizationTable>();
        /// The only owner of its requests, so a late answer finds out when the provider is gone.
        std::deque<std::shared_ptr<LanguageRequest>> Queue;
    };

    void Switch(Slot& slot, const Slot& other, const std::string& language, OnResponse response, bool forceReload);
    void Append(Slot& slot, const std::shared_ptr<LanguageRequest>& request);
    void ProcessQueue(Slot& slot);
    void Apply(Slot& slot, const std::string& language, LocalizationTablePtr table);

    Slot _current;
    Slot _default;
};

}  // namespace Korvath::Resources
