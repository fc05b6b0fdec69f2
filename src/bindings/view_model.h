#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bindings/dispatcher.h"
#include "bindings/name_id.h"
#include "platform/enum_names.h"
#include "platform/errors.h"

namespace Korvath::Bindings {

KORVATH_ENUM(PropertyType, Event, Boolean, Integer, Float, String, Collection);

/// The kind of property that holds a `T`.
template <typename T>
inline constexpr PropertyType PropertyTypeOf = std::is_same_v<T, bool>    ? PropertyType::Boolean
                                               : std::is_same_v<T, int>   ? PropertyType::Integer
                                               : std::is_same_v<T, float> ? PropertyType::Float
                                                                          : PropertyType::String;

struct PropertyKey {
    NameId Id;
    PropertyType Type = PropertyType::Event;

    bool operator==(const PropertyKey&) const = default;
    [[nodiscard]] int GetHashCode() const;
};

/// The keys that a view model offers.
class ISchema {
public:
    virtual ~ISchema() = default;
    /// Appends them.
    virtual void GetProperties(std::vector<PropertyKey>& properties) const = 0;
    /// The schema of a collection's items, or null.
    [[nodiscard]] virtual const ISchema* GetNestedSchema(const PropertyKey& key) const = 0;
};

class IViewModel {
public:
    virtual ~IViewModel() = default;
    /// Null when there is no such property.
    [[nodiscard]] virtual std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const = 0;
};

class ILockableViewModel : public virtual IViewModel {
public:
    /// Until the lock goes, any number of changes to a property become one notification. Locks do not nest.
    virtual DispatchLock Lock() = 0;
};

class ICollection : public virtual IReactive {
public:
    [[nodiscard]] virtual int Length() const = 0;
    /// The schema of the items.
    [[nodiscard]] virtual const ISchema* Schema() const = 0;
    [[nodiscard]] virtual std::shared_ptr<IViewModel> GetItem(int index) const = 0;
};

/// Changes are silent until `Notify`. See collection_extensions.h for the everyday operations.
class IMutableCollection : public ICollection {
public:
    /// New items are copies of the collection's item template.
    virtual void Insert(int index, int count) = 0;
    virtual void Remove(int index, int count) = 0;
    /// Tells the subscribers, and only then frees the removed items.
    virtual void Notify() = 0;
};

using CollectionProperty = std::shared_ptr<IMutableCollection>;

KORVATH_EXCEPTION(BindingException, Exception);

class BindingNotFoundException : public Exception {
public:
    BindingNotFoundException(NameId id, PropertyType type);

    [[nodiscard]] std::string_view TypeName() const override { return "BindingNotFoundException"; }
};

/// Typed lookups. A property that is missing, or lacks the interface, throws `BindingNotFoundException` if it is
/// required and is null otherwise.
inline namespace ViewModelExtensions {

template <typename T>
[[nodiscard]] std::shared_ptr<T> LookupProperty(const IViewModel& viewModel, PropertyType type, NameId id,
                                                bool required = true) {
    auto property = std::dynamic_pointer_cast<T>(viewModel.LookupProperty({id, type}));
    if (!property && required) {
        throw BindingNotFoundException(id, type);
    }
    return property;
}

[[nodiscard]] EventProperty GetEvent(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] BooleanProperty GetBoolean(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] IntegerProperty GetInteger(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] FloatProperty GetFloat(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] StringProperty GetString(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] CollectionProperty GetMutableCollection(const IViewModel& viewModel, NameId id, bool required = true);
[[nodiscard]] std::shared_ptr<ICollection> GetCollection(const IViewModel& viewModel, NameId id, bool required = true);

}  // namespace ViewModelExtensions
}  // namespace Korvath::Bindings
