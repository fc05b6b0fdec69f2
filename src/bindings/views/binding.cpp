#include "bindings/views/binding.h"

#include <fmt/core.h>

#include "bindings/array_slice.h"
#include "platform/overloaded.h"

namespace Korvath::Bindings {
namespace {

/// Walks the view models outward from `object`, until `visit` accepts one. Of those on one object the later come first,
/// except that the nearest before `reader` leads, so that a chain of adapters can pass one name along.
template <typename Visit>
ViewModelBase* FindOutward(const Engine::SceneObject* object, const Engine::Component* reader, Visit visit) {
    for (; object; object = object->Parent()) {
        const auto& components = object->Components();
        const auto count = components.size();
        const auto start =
            std::ranges::find(components, reader, &std::unique_ptr<Engine::Component>::get) - components.begin();
        for (std::size_t step = 1; step <= count; ++step) {
            auto* component = components[(start + count - step) % count].get();
            if (auto* viewModel = dynamic_cast<ViewModelBase*>(component);
                viewModel && component != reader && visit(*viewModel)) {
                return viewModel;
            }
        }
    }
    return nullptr;
}

template <typename T>
Boxed BoxAs(const IReactive& reactive) {
    const auto* property = dynamic_cast<const IProperty<T>*>(&reactive);
    if (!property) {
        ThrowInvalidCast();
    }
    return Box(property->Value());
}

template <typename T>
bool HaveEqualValues(const IReactive& left, const IReactive& right) {
    return Comparison::Equals(GetValueOrDefault<T>(&left), GetValueOrDefault<T>(&right));
}

bool IsConditionText(std::string_view text) {
    return text.starts_with('!') || text.find(' ') != text.npos;
}

}  // namespace

Binding::Binding(ViewModelBase& viewModel, NameId propertyName, Bindings::PropertyType propertyType)
    : _viewModel(viewModel), _key{propertyName, propertyType} {}

void Binding::Read(Engine::Field& data) {
    if (data.IsObject()) {
        data.Read("from", _from);
        if (auto path = data.Member("path")) {
            ReadPath(*path, path->AsText());
        }
    } else if (data.IsText()) {
        const auto text = data.AsText();
        text.starts_with(':') ? SetConstant(data, std::string(text.substr(1))) : ReadPath(data, text);
    } else if (!data.IsNull()) {
        SetConstant(data, ReadBoxed(data));
    }
}

void Binding::ReadPath(const Engine::Field& data, std::string_view path) {
    for (; path.starts_with("../"); path.remove_prefix(3)) {
        ++_matchesToSkip;
    }
    _pattern.Parse(data, path);
    _key = _pattern.Find([](const PropertyKey&) { return true; }).value();
    _reader = data.Reader();
    _needsSearch = true;
}

void Binding::SetConstant(const Engine::Field& data, Boxed value) {
    if (const auto* whole = std::get_if<int>(&value); whole && !_pattern.Allows(PropertyType::Integer)) {
        value = static_cast<float>(*whole);
    }
    _key.Type = TypeOf(value);
    if (!_pattern.Allows(_key.Type)) {
        data.Fail("a value of this type does not fit here");
    }
    std::visit(
        Overloaded{
            [](std::monostate) {},
            [this](const std::string& text) { _constant = std::make_shared<ConstantValue<OptionalString>>(text); },
            [this]<typename T>(const T& plain) { _constant = std::make_shared<ConstantValue<T>>(plain); },
        },
        value);
}

void Binding::SetCondition(std::shared_ptr<ConditionExpression> condition) {
    _condition = std::move(condition);
    _key.Type = PropertyType::Boolean;
}

void Binding::Resolve() const {
    // Cleared first, since a view model that is asked may come back to this very binding.
    if (!_reader || !std::exchange(_needsSearch, false)) {
        return;
    }
    int toSkip = _matchesToSkip;
    _viewModel =
        FindOutward(_from ? _from.Get() : &_reader->Owner(), _reader.Get(), [&](const ViewModelBase& viewModel) {
            const auto key = _pattern.Find([&](const PropertyKey& candidate) { return viewModel.Offers(candidate); });
            _key = key.value_or(_key);
            return key && toSkip-- == 0;
        });
    if (!_viewModel) {
        _needsSearch = true;
        Unresolved().Raise(_reader->Owner(), _key.Id.Text());
    }
}

ViewModelBase* Binding::ViewModel() const {
    Resolve();
    return _viewModel.Get();
}

PropertyKey Binding::Key() const {
    Resolve();
    return _key;
}

std::shared_ptr<IReactive> Binding::LookupProperty() const {
    if (_condition) {
        return _condition->Source().LookupProperty() ? _condition : nullptr;
    }
    const auto* viewModel = ViewModel();
    return viewModel ? viewModel->LookupProperty(_key) : _constant;
}

const ISchema* Binding::Schema() const {
    const auto* viewModel = ViewModel();
    const auto* schema = viewModel ? viewModel->Schema() : nullptr;
    return schema ? schema->GetNestedSchema(_key) : nullptr;
}

bool Binding::Equals(const Binding& other) const {
    return ViewModel() == other.ViewModel() && _key == other._key && _constant == other._constant &&
           _condition == other._condition;
}

std::string Binding::ToString() const {
    const auto* viewModel = ViewModel();
    return fmt::format("ViewModel: {}, Name: {}, Type: {}", viewModel ? viewModel->Owner().Path() : "",
                       _key.Id.ToString(), NameOf(_key.Type));
}

Event<const Engine::SceneObject&, std::string_view>& Binding::Unresolved() {
    static Immortal<Event<const Engine::SceneObject&, std::string_view>> event;
    return *event;
}

void EventBinding::Dispatch() const {
    if (const auto event = BoundEvent()) {
        event->Dispatch();
    }
}

Boxed BoxProperty(const IReactive& property, PropertyType type) {
    switch (type) {
        case PropertyType::Boolean: return BoxAs<bool>(property);
        case PropertyType::Integer: return BoxAs<int>(property);
        case PropertyType::Float: return BoxAs<float>(property);
        case PropertyType::String: return BoxAs<OptionalString>(property);
        default: return {};
    }
}

Boxed ValueBinding::BoxedValue() const {
    const auto property = LookupProperty();
    return property ? BoxProperty(*property, PropertyType()) : Boxed();
}

bool ValueBinding::Equals(const ValueBinding& other) const {
    const auto left = LookupProperty();
    const auto right = other.LookupProperty();
    if (!left || !right || PropertyType() != other.PropertyType()) {
        return false;
    }
    switch (PropertyType()) {
        case PropertyType::Boolean: return HaveEqualValues<bool>(*left, *right);
        case PropertyType::Integer: return HaveEqualValues<int>(*left, *right);
        case PropertyType::Float: return HaveEqualValues<float>(*left, *right);
        case PropertyType::String: return HaveEqualValues<OptionalString>(*left, *right);
        default: return false;
    }
}

template <typename T>
void TypedValueBinding<T>::Read(Engine::Field& data) {
    if (std::is_same_v<T, bool> && data.IsText() && IsConditionText(data.AsText())) {
        return SetCondition(ConditionExpression::Read(data));
    }
    Binding::Read(data);
    data.Read("fallback", Fallback);
}

template class TypedValueBinding<bool>;
template class TypedValueBinding<int>;
template class TypedValueBinding<float>;
template class TypedValueBinding<OptionalString>;

void NumericBinding::Read(Engine::Field& data) {
    Binding::Read(data);
    data.Read("fallback", Fallback);
}

float NumericBinding::GetValueOrDefault(float defaultValue) const {
    // By what the property is, whatever kind its key names.
    const auto property = LookupProperty();
    if (const auto* flag = dynamic_cast<const IProperty<bool>*>(property.get())) {
        return flag->Value() ? 1.0F : 0.0F;
    }
    if (const auto* whole = dynamic_cast<const IProperty<int>*>(property.get())) {
        return static_cast<float>(whole->Value());
    }
    if (const auto* number = dynamic_cast<const IProperty<float>*>(property.get())) {
        return number->Value();
    }
    if (const auto* text = dynamic_cast<const IProperty<OptionalString>*>(property.get())) {
        const auto value = text->Value();
        return value ? TryParseGroupedFloat(*value).value_or(defaultValue) : defaultValue;
    }
    if (const auto* collection = dynamic_cast<const ICollection*>(property.get())) {
        return static_cast<float>(collection->Length());
    }
    return defaultValue;
}

const ValueBinding& ValueBindingArray::Item(int index) const {
    return ElementAt(_values, index);
}

std::span<const Boxed> ValueBindingArray::BoxedValues() {
    _cachedValues.resize(_values.size());
    std::ranges::transform(_values, _cachedValues.begin(), &ValueBinding::BoxedValue);
    return _cachedValues;
}

std::shared_ptr<ConditionExpression> ConditionExpression::Read(Engine::Field& data) {
    auto text = ConditionText::Parse(data, data.AsText());
    ValueBinding source;
    source._pattern = text.Types;
    source.ReadPath(data, text.Path);
    return std::make_shared<ConditionExpression>(std::move(source), std::move(text.Test));
}

bool ConditionExpression::Value() const {
    const auto property = _source.LookupProperty();
    return property && _condition.Match(property.get(), _source.PropertyType());
}

void MappingViewModel::Read(Engine::Field& data) {
    data.ForEachMember([this](std::string_view name, Engine::Field& source) {
        _links.push_back({name.substr(0, name.find('#')), source.As<Binding>()});
    });
}

std::shared_ptr<IReactive> MappingViewModel::LookupProperty(const PropertyKey& key) const {
    for (const auto& link : _links) {
        if (link.Id == key.Id && link.Key() == key) {
            return link.Source.LookupProperty();
        }
    }
    return nullptr;
}

void MappingViewModel::GetProperties(std::vector<PropertyKey>& properties) const {
    std::ranges::transform(_links, std::back_inserter(properties), &Link::Key);
}

}  // namespace Korvath::Bindings
