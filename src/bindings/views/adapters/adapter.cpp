/*
 * Runs the life of a derived property. `Read` settles its name, enabling binds the sources and
 * computes the value, and from then on a source's notification reaches `OnChanged`, which
 * recomputes and dispatches the output's signal if there was a change. The output is a separate
 * shared object; that of a collection forwards its calls to the adapter, which asks the bound
 * source each time.
 */
#include "bindings/views/adapters/adapter.h"

namespace Korvath::Bindings {

Adapter::Adapter(PropertyType resultType, std::shared_ptr<Output> output)
    : _key{"Result", resultType}, _output(std::move(output)) {}

void Adapter::Read(Engine::Field& data) {
    // The suffix is what "alias" starts from: `ToStringAdapter#caption` gives "caption". If the
    // name ends up empty, the key keeps "Result".
    const auto suffix = AuthoredKey().find('#');
    std::string alias(suffix == std::string_view::npos ? "" : AuthoredKey().substr(suffix + 1));
    data.Read("alias", alias);
    if (!alias.empty()) {
        _key.Id = alias;
    }
    ReadFields(data);
}

std::shared_ptr<IReactive> Adapter::LookupProperty(const PropertyKey& key) const {
    return key == _key ? _output : nullptr;
}

void Adapter::OnChanged() {
    if (CheckChanges()) {
        _output->Signal.Dispatch();
    }
}

std::string Adapter::ToString() const {
    return Owner().Path().append("#").append(_key.Id.Text());
}

void Adapter::Subscribe(const ValueBindingArray& sources) {
    for (const auto& source : sources) {
        Subscribe(source);
    }
}

void Adapter::OnEnabled() {
    Bind();
    // The flag is ignored: subscribers are told on every enabling, even when the new value equals
    // the stored one.
    CheckChanges();
    _output->Signal.Dispatch();
}

void Adapter::OnDestroyed() {
    DispatchersPool::Shared().Release(std::move(_output->Signal), ToString());
}

struct CollectionAdapter::CollectionOutput final : Output, ICollection {
    // A holder may keep the output after the adapter is gone, so each call tests this reference
    // and falls back to 0 or null.
    Engine::Ref<CollectionAdapter> Source;

    int Length() const override { return Source ? Source->Length() : 0; }
    const ISchema* Schema() const override { return Source ? Source->_collection.Schema() : nullptr; }
    std::shared_ptr<IViewModel> GetItem(int index) const override { return Source ? Source->GetItem(index) : nullptr; }
};

CollectionAdapter::CollectionAdapter() : Adapter(PropertyType::Collection, std::make_shared<CollectionOutput>()) {
    static_cast<CollectionOutput&>(Result()).Source = this;
}

int CollectionAdapter::Length() const {
    const auto source = _collection.BoundCollection();
    return source ? GetLength(*source) : 0;
}

std::shared_ptr<IViewModel> CollectionAdapter::GetItem(int index) const {
    const auto source = _collection.BoundCollection();
    return source ? GetSourceItem(*source, index) : nullptr;
}

const ISchema* CollectionAdapter::GetNestedSchema(const PropertyKey& key) const {
    return key == Key() ? _collection.Schema() : nullptr;
}

}  // namespace Korvath::Bindings
