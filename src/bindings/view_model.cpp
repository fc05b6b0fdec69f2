/*
 * Finds a view model's properties by name and gives them their type. Each getter pairs an
 * interface with the property kind that goes into the key and hands both to the `LookupProperty`
 * template, which asks the view model, casts what it gets and chooses between null and
 * `BindingNotFoundException`. The key's hash and the text of that exception are made here too.
 */
#include "bindings/view_model.h"

#include <fmt/core.h>

namespace Korvath::Bindings {

int PropertyKey::GetHashCode() const {
    // Unsigned arithmetic wraps, where a signed product could overflow, which is undefined. An id
    // of 2 with a type value of 1 gives 794 ^ 1 = 795.
    return static_cast<int>((static_cast<std::uint32_t>(Id.Id()) * 397) ^ static_cast<std::uint32_t>(Type));
}

BindingNotFoundException::BindingNotFoundException(NameId id, PropertyType type)
    : Exception(fmt::format("Property '{}' of type {} not found", id.ToString(), NameOf(type))) {}

inline namespace ViewModelExtensions {

EventProperty GetEvent(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IEvent>(viewModel, PropertyType::Event, id, required);
}

BooleanProperty GetBoolean(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IMutableProperty<bool>>(viewModel, PropertyType::Boolean, id, required);
}

IntegerProperty GetInteger(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IMutableProperty<int>>(viewModel, PropertyType::Integer, id, required);
}

FloatProperty GetFloat(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IMutableProperty<float>>(viewModel, PropertyType::Float, id, required);
}

StringProperty GetString(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IMutableProperty<OptionalString>>(viewModel, PropertyType::String, id, required);
}

CollectionProperty GetMutableCollection(const IViewModel& viewModel, NameId id, bool required) {
    return LookupProperty<IMutableCollection>(viewModel, PropertyType::Collection, id, required);
}

std::shared_ptr<ICollection> GetCollection(const IViewModel& viewModel, NameId id, bool required) {
    // The key is the same as in `GetMutableCollection`, but the cast asks for less, so a
    // collection without `Insert` and `Remove`, such as an adapter's result, is found too.
    return LookupProperty<ICollection>(viewModel, PropertyType::Collection, id, required);
}

}  // namespace ViewModelExtensions
}  // namespace Korvath::Bindings
