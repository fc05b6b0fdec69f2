#include "engine/preference_store.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace Korvath::Engine {
namespace {

using Json = nlohmann::json;

std::filesystem::path SetAside(const std::filesystem::path& file) {
    std::filesystem::path target = file.string() + ".damaged";
    for (int copy = 2; exists(target); ++copy) {
        target = fmt::format("{}.damaged{}", file.string(), copy);
    }
    std::error_code error;
    rename(file, target, error);
    if (error) {
        throw IOException(fmt::format("Cannot set the damaged file '{}' aside: {}", file.string(), error.message()));
    }
    return target;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : _file(std::move(file)) {
    if (!_file.empty() && exists(_file)) {
        Load();
    }
}

template <typename T>
T PreferenceStore::Get(const std::string& key, T defaultValue) const {
    const std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    const auto* value = found == _values.end() ? nullptr : std::get_if<T>(&found->second);
    return value ? *value : defaultValue;
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    return Get(key, defaultValue);
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    return Get(key, defaultValue);
}

std::string PreferenceStore::GetString(const std::string& key, std::string defaultValue) const {
    return Get(key, std::move(defaultValue));
}

bool PreferenceStore::HasKey(const std::string& key) const {
    const std::lock_guard lock(_mutex);
    return _values.contains(key);
}

void PreferenceStore::Set(const std::string& key, Value value) {
    const std::lock_guard lock(_mutex);
    const auto [entry, isNew] = _values.try_emplace(key);
    _hasChanged |= isNew || entry->second != value;
    entry->second = std::move(value);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    const std::lock_guard lock(_mutex);
    _hasChanged |= _values.erase(key) > 0;
}

void PreferenceStore::DeleteAll() {
    const std::lock_guard lock(_mutex);
    _hasChanged |= !_values.empty();
    _values.clear();
}

void PreferenceStore::Save() {
    if (const std::lock_guard lock(_mutex); _hasChanged || _lastSaveFailed) {
        Write();
    }
}

void PreferenceStore::SaveChanges() {
    if (const std::lock_guard lock(_mutex); _hasChanged) {
        Write();
    }
}

void PreferenceStore::Load() {
    const auto json = Json::parse(Files::Read(_file), nullptr, false);
    bool isSound = json.is_object();
    for (auto entry = json.begin(); isSound && entry != json.end(); ++entry) {
        if (entry->is_string()) {
            _values[entry.key()] = entry->get<std::string>();
        } else if (entry->is_number_float()) {
            _values[entry.key()] = entry->get<float>();
        } else if (const auto integer = entry->is_number() ? Numbers::TryParseInt(entry->dump()) : std::nullopt) {
            _values[entry.key()] = *integer;
        } else {
            isSound = false;
        }
    }
    if (!isSound) {
        _values.clear();
        Log::Warning(
            fmt::format("The preferences were damaged and have been moved to '{}'.", SetAside(_file).string()));
    }
}

void PreferenceStore::Write() {
    _hasChanged = false;
    if (_file.empty()) {
        return;
    }
    // JSON has no NaN or infinity; such a value lasts for this run only.
    auto json = Json::object();
    for (const auto& [key, value] : _values) {
        if (const auto* number = std::get_if<float>(&value); !number || std::isfinite(*number)) {
            json[key] = std::visit([](const auto& held) { return Json(held); }, value);
        }
    }
    _lastSaveFailed = true;
    Files::Replace(_file, json.dump(2, ' ', false, Json::error_handler_t::replace), Files::Access::OwnerOnly);
    _lastSaveFailed = false;
}

}  // namespace Korvath::Engine
