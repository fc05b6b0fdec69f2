/*
 * Holds a current and a default language, each in a slot with its table and a queue of requests,
 * and looks texts up in the two tables. Switch queues a request and completes it from a held
 * table, with an error, or by a load. Completing it triggers ProcessQueue, which applies and
 * answers requests strictly in the order they were made, even if their loads finish in another
 * order. Apply then installs the table and announces a changed current language.
 */
#include "resources/localization/localization_provider.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace Korvath::Resources {

LocalizationTable LocalizationTable::FromJson(const nlohmann::ordered_json& json) {
    LocalizationTable table;
    for (const auto& [key, text] : json.get_ref<const nlohmann::ordered_json::object_t&>()) {
        const bool isScalar = text.is_number() || text.is_boolean();
        // Numbers and booleans are kept as written in JSON, so true becomes "true". Null keeps the
        // key without a text, while an object or array makes get throw.
        table[key] = text.is_null() ? std::nullopt : std::optional(isScalar ? text.dump() : text.get<std::string>());
    }
    return table;
}

void LocalizationProvider::Initialize(const std::string& language, const std::string& defaultLanguage,
                                      OnResponse response) {
    const auto afterDefault = [=, this](const SimpleResponse& first) {
        const auto afterCurrent = [=](const SimpleResponse& second) {
            if (first.Success() || second.Success()) {
                // A single failure is passed on as it is, whichever language it belongs to; the
                // combined message is for when both fail.
                return response(first.Success() ? second : first);
            }
            response(Failure(
                fmt::format("Initialization error: Can't load default language '{}': {}\nCan't load language '{}: {}'",
                            defaultLanguage, MessageOf(first.Error()), language, MessageOf(second.Error()))));
        };
        SetLanguage(language, afterCurrent, true);
    };
    // The default language goes first and the current one follows from its response. Both are
    // forced, so neither is answered from a table already held in a slot.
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
            // A key that is present without a text ends the search and yields the key itself; the
            // default table is not asked. It is asked for keys that the current table lacks.
            return found->second ? *found->second : std::string(localizationKey);
        }
    }
    if (throwOnMissing) {
        throw Exception(fmt::format("Localization for key '{}' not found in localization database", localizationKey));
    }
    return std::string(localizationKey);
}

void LocalizationProvider::LanguageRequest::Complete(const ObjectResponse<LocalizationTablePtr>& response,
                                                     const std::string& language) {
    // The results are stored before the event is raised, because ProcessQueue, which is subscribed
    // to it, reads them.
    Response = response.Success() ? SimpleResponse() : SimpleResponse(response.Error());
    if (response.Success()) {
        Language = language;
        LocalizationTable = response.Object();
    }
    RequestCompleted.Raise();
}

void LocalizationProvider::Switch(Slot& slot, const Slot& other, const std::string& language, OnResponse response,
                                  bool forceReload) {
    const auto request = std::make_shared<LanguageRequest>();
    request->Respond = std::move(response);
    request->Apply = [this, &slot](const std::string& delivered, LocalizationTablePtr table) {
        Apply(slot, delivered, std::move(table));
    };
    // Must come before the branches below, since some complete the request at once. If "en" is
    // still loading when "de" can be served immediately, "de" waits behind it and so remains the
    // final language.
    Append(slot, request);

    if (!forceReload && slot.Language == language) {
        request->Complete(slot.Table, *slot.Language);
    } else if (!forceReload && other.Language == language) {
        request->Complete(other.Table, *other.Language);
    } else if (language.empty()) {
        request->Complete(std::make_shared<const LocalizationTable>(), language);
    } else if (!LanguageProvider) {
        request->Complete(Failure("LanguageProvider is null"), language);
    } else {
        // The queue owns the request. The weak pointer lets a late answer be ignored once the
        // request is gone, before this object or the slot is touched.
        const std::weak_ptr queued = request;
        LanguageProvider->LoadLocalization(language, [this, &slot, queued, language](const auto& loaded) {
            if (const auto waiting = queued.lock()) {
                // Forgetting the language makes even a reload of the same one count as a change.
                if (loaded.Success() && &slot == &_current) {
                    slot.Language.reset();
                }
                waiting->Complete(loaded, language);
            }
        });
    }
}

void LocalizationProvider::Append(Slot& slot, const std::shared_ptr<LanguageRequest>& request) {
    request->RequestCompleted.Subscribe([this, &slot] { ProcessQueue(slot); }).Detach();
    slot.Queue.push_back(request);
}

void LocalizationProvider::ProcessQueue(Slot& slot) {
    while (!slot.Queue.empty() && slot.Queue.front()->Completed()) {
        // Taken off the queue before its callbacks run, since a response may call SetLanguage and
        // re-enter this method. The loop looks at the queue afresh each time round.
        const auto next = std::move(slot.Queue.front());
        slot.Queue.pop_front();
        next->Processed = true;
        try {
            // A failed request leaves the table in place. A successful one is applied before its
            // response, which can therefore already read the new texts.
            if (next->Response->Success()) {
                next->Apply(next->Language, next->LocalizationTable);
            }
            next->Respond(*next->Response);
        } catch (...) {
            // An exception from a callback is logged here so that the requests behind it are still
            // handled.
            Engine::Log::Exception(std::current_exception());
        }
    }
}

void LocalizationProvider::Apply(Slot& slot, const std::string& language, LocalizationTablePtr table) {
    // The table is replaced first, so listeners to LanguageChanged find the new texts. Going from
    // "en" to "de" notifies them; applying "en" over "en" does not, nor does a change of the
    // default slot.
    slot.Table = std::move(table);
    if (std::exchange(slot.Language, language) != language && &slot == &_current && LanguageChanged) {
        LanguageChanged(language);
    }
}

}  // namespace Korvath::Resources
