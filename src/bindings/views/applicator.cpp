#include "bindings/views/applicator.h"

namespace Korvath::Bindings {

void Applicator::ReadSource(Engine::Field& data, Binding& source) {
    data.ReadShort("source", source);
    data.Read("once", _once);
}

void Applicator::Follow(const std::shared_ptr<IReactive>& property) {
    if (!property) {
        return;
    }
    OnChanged();
    // Applying may have switched this very object off.
    if (!_once && IsRunning()) {
        _subscription = property->Subscribe(*this);
    }
}

void BooleanApplicator::Read(Engine::Field& data) {
    ReadSource(data, _source);
    data.Read("inverse", _inverse);
}

void ActivationApplicator::Read(Engine::Field& data) {
    data.ReadShort("source", _source);
    data.Read("once", _once);
    data.Read("inverse", _inverse);
}

void ActivationApplicator::OnCreated() {
    _hasBeenCreated = true;
    Bind();
}

void ActivationApplicator::Bind() {
    if (const auto property = _hasBeenCreated && !_isBound ? _source.BoundProperty() : nullptr) {
        _isBound = true;
        if (!_once) {
            _subscription = property->Subscribe(*this);
        }
        OnChanged();
    }
}

void ActivationApplicator::Unbind() {
    _isBound = false;
    _subscription.Dispose();
}

}  // namespace Korvath::Bindings
