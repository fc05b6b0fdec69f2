#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace Korvath::Engine {

/// Small values that outlive the program, in one file that only its owner can read. Any thread may use it.
/// A key holds one value; asking for it as another kind gives the default.
class PreferenceStore {
public:
    /// Keeps its values in memory only when `file` is empty. A damaged file is set aside with a warning; one that
    /// cannot be read or set aside is an `IOException`.
    explicit PreferenceStore(std::filesystem::path file = {});

    [[nodiscard]] int GetInt(const std::string& key, int defaultValue = 0) const;
    [[nodiscard]] float GetFloat(const std::string& key, float defaultValue = 0) const;
    [[nodiscard]] std::string GetString(const std::string& key, std::string defaultValue = {}) const;
    [[nodiscard]] bool HasKey(const std::string& key) const;

    void SetInt(const std::string& key, int value) { Set(key, value); }
    void SetFloat(const std::string& key, float value) { Set(key, value); }
    void SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }
    void DeleteKey(const std::string& key);
    void DeleteAll();

    /// Writes the file if it is behind; throws `IOException` and leaves it as it was if that fails.
    void Save();
    /// Saves if something changed since the last attempt. The engine calls it after every frame.
    void SaveChanges();

private:
    using Value = std::variant<int, float, std::string>;

    template <typename T>
    T Get(const std::string& key, T defaultValue) const;
    void Set(const std::string& key, Value value);
    void Load();
    void Write();

    const std::filesystem::path _file;
    mutable std::mutex _mutex;
    std::map<std::string, Value> _values;
    bool _hasChanged = false;
    bool _lastSaveFailed = false;
};

/// The preferences of the running engine.
[[nodiscard]] PreferenceStore& Preferences();

}  // namespace Korvath::Engine
