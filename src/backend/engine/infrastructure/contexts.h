#pragma once

#include <any>
#include <unordered_map>

#include "backend/model/events/operation_context.h"

// What a handler knows of the operation that it serves.
namespace Korvath::Backend {

class IPlayerBoundContext {
public:
    virtual ~IPlayerBoundContext() = default;
    [[nodiscard]] virtual const Backend::PlayerId& PlayerId() const = 0;
    [[nodiscard]] virtual IPushNotification& PushNotification() = 0;
};

class ITransactionBoundContext {
public:
    virtual ~ITransactionBoundContext() = default;
    [[nodiscard]] virtual const Backend::TransactionId& TransactionId() const = 0;
    /// What is written here returns with the transaction.
    [[nodiscard]] virtual IMutableBundle& TransactionAttributes() = 0;
};

class IJobContext : public virtual ICatalogBoundContext,
                    public virtual ITimeBoundContext,
                    public ITransactionBoundContext {};

class ITaskContext : public IJobContext {
public:
    [[nodiscard]] virtual DateTimeOffset ScheduledExecutionTime() const = 0;
};

class ICommandContext : public IJobContext, public IPlayerBoundContext {};

using ICreationContext = ICommandContext;
using IPurchaseContext = ICommandContext;
using IMigrationContext = ICommandContext;

/// Values that the steps of one unit of work pass to each other.
class UnitOfWorkData {
public:
    [[nodiscard]] bool ContainsKey(const std::string& key) const { return _data.contains(key); }
    void Set(const std::string& key, std::any value) { _data[key] = std::move(value); }
    void Remove(const std::string& key) { _data.erase(key); }

    /// Throws `OrvaneException` for an absent key.
    [[nodiscard]] const std::any& Get(const std::string& key) const {
        const auto found = _data.find(key);
        if (found == _data.end()) {
            throw OrvaneException("Key '" + key + "' does not found in Unit Of Work data.");
        }
        return found->second;
    }

    /// Throws `InvalidCastException` for a value of another type.
    template <typename T>
    [[nodiscard]] const T& Get(const std::string& key) const {
        if (const auto* value = std::any_cast<T>(&Get(key))) {
            return *value;
        }
        throw InvalidCastException("The value under '" + key + "' is of another type.");
    }

    /// Null for an absent key.
    [[nodiscard]] const std::any* GetOptional(const std::string& key) const {
        return ContainsKey(key) ? &Get(key) : nullptr;
    }

    template <typename T>
    [[nodiscard]] Option<T> GetOptional(const std::string& key) const {
        return ContainsKey(key) ? Some(Get<T>(key)) : None;
    }

private:
    std::unordered_map<std::string, std::any> _data;
};

}  // namespace Korvath::Backend
