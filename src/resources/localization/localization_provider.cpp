#include "resources/localization/localization_provider.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace Korvath::Resources {

LocalizationTable LocalizationTable::FromJson(const nlohmann::ordered_json& json) {
    LocalizationTable table;
    for (const auto& [key, text] : json.get_ref<const nlohmann::ordered_json::object_t&>()) {
        const bool isScalar = text.is_number() || text.is_boolean();
        table[key] = text.is_null() ? std::nullopt : std::optional(isScalar ? text.dump() : text.get<std::string>());
    }
    return table;
}

void LocalizationProvider::Initialize(const std::string& language, const std::string& defaultLanguage,
                                      OnResponse response) {
    const auto afterDefault = [=, this](const SimpleResponse& first) {
        const auto afterCurrent = [=](const SimpleResponse& second) {
            if (first.Success() || second.Success()) {
                return response(first.Success() ? second : first);
            }
            response(Failure(
                fmt::format("Initialization error: Can't load default language '{}': {}\nCan't load language '{}: {}'",
                            defaultLanguage, MessageOf(first.Error()), language, MessageOf(second.Error()))));
        };
        SetLanguage(language, afterCurrent, true);
    };
    SetDefaultLanguage(defaultLanguage, afterDefault, true);
}

void LocalizationProvider::SetLanguage(const std::string& language, OnResponse response, bool forceReload) {
    Switch(_current, _default, language, std::move(response), forceReload);
}

void LocalizationProvider::SetDefaultLanguage(const std::string& defaultLanguage, OnResponse response,
                                              bool forceReload) {
    Switch(_default, _current, defaultLanguage, std::move(response), forceReload);
}

std::string LocalizationProvider::GetLocalization(std::string_view localizationKey, bool throwOnMissing) const {
    if (localizationKey.empty()) {
        return throwOnMissing ? throw ArgumentNullException("The key is empty.", "localizationKey") : std::string();
    }
    for (const auto* table : {_current.Table.get(), _default.Table.get()}) {
        if (const auto found = table->find(localizationKey); found != table->end()) {
            return found->second ? *found->second : std::string(localizationKey);
        }
    }
    if (throwOnMissing) {
        throw Exception(fmt::format("Localization for key '{}' not found in localization database", localizationKey));
    }
    return std::string(localizationKey);
}

void LocalizationProvider::Switch(Slot& slot, const Slot& other, const std::string& language, OnResponse response,
                                  bool forceReload) {
    const std::weak_ptr queued =
        slot.Queue.emplace_back(std::make_shared<LanguageRequest>(LanguageRequest{language, std::move(response), {}}));
    auto& request = *slot.Queue.back();

    if (!forceReload && (slot.Language == language || other.Language == language)) {
        Complete(slot, request, slot.Language == language ? slot.Table : other.Table);
    } else if (language.empty()) {
        Complete(slot, request, std::make_shared<const LocalizationTable>());
    } else if (!LanguageProvider) {
        Complete(slot, request, Failure("LanguageProvider is null"));
    } else {
        LanguageProvider->LoadLocalization(language, [this, &slot, queued](const auto& loaded) {
            if (const auto waiting = queued.lock()) {
                // Forgetting the language makes even a reload of the same one count as a change.
                if (loaded.Success() && &slot == &_current) {
                    slot.Language.reset();
                }
                Complete(slot, *waiting, loaded);
            }
        });
    }
}

void LocalizationProvider::Complete(Slot& slot, LanguageRequest& request,
                                    ObjectResponse<LocalizationTablePtr> response) {
    request.Response = std::move(response);
    while (!slot.Queue.empty() && slot.Queue.front()->Response) {
        const auto next = std::move(slot.Queue.front());
        slot.Queue.pop_front();
        try {
            Apply(slot, *next);
            next->Respond(*next->Response);
        } catch (...) {
            Engine::Log::Exception(std::current_exception());
        }
    }
}

void LocalizationProvider::Apply(Slot& slot, const LanguageRequest& request) {
    if (request.Response->HasErrors()) {
        return;
    }
    slot.Table = request.Response->Object();
    if (std::exchange(slot.Language, request.Language) != request.Language && &slot == &_current && LanguageChanged) {
        LanguageChanged(request.Language);
    }
}

}  // namespace Korvath::Resources
