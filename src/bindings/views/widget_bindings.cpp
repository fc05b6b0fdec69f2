// The applicators and bounds of the engine's widgets. Each works on its own object, and is idle without its widget.
#include "bindings/views/applicator.h"
#include "bindings/views/registration.h"
#include "engine/animation/animator.h"
#include "engine/ui/widgets/controls.h"

namespace Korvath::Bindings {
namespace {

using Engine::Field;

// Looks the widget up once, at creation, and keeps the result. The lookup may find nothing, so
// derived classes test `_widget` before each use.
template <typename Base, typename Widget>
class WithWidget : public Base {
protected:
    // The base is a template parameter, so `this->` and `template` are needed for the compiler to
    // find `Owner` and parse `Get<Widget>`.
    void OnCreated() override { _widget = this->Owner().template Get<Widget>(); }

    Engine::Ref<Widget> _widget;
};

class TextApplicator final : public WithWidget<AnyValueApplicator, Engine::Label> {
    void Apply(const Boxed& value) override {
        if (_widget) {
            _widget->SetText(ToText(value));
        }
    }
};

class InteractableApplicator final : public WithWidget<BooleanApplicator, Engine::Selectable> {
    void Apply(bool value) override {
        if (_widget) {
            _widget->SetInteractable(value);
        }
    }
};

/// Hands each value to the calls wired to "onChanged".
template <typename Base, typename Applied, typename Raised = Applied>
class GenericApplicator final : public Base {
    void Read(Field& data) override {
        Base::Read(data);
        data.Read("onChanged", _onChanged);
    }

    void Apply(Applied value) override {
        // Decided at compile time: with `Raised` as a string the value goes through `ToText`,
        // otherwise it is passed on as it came.
        if constexpr (std::is_same_v<Raised, std::string>) {
            _onChanged.Invoke(ToText(value));
        } else {
            _onChanged.Invoke(value);
        }
    }

    Engine::UiEvent<Raised> _onChanged;
};

class RectApplicator : public FloatApplicator {
protected:
    void Read(Field& data) override {
        FloatApplicator::Read(data);
        data.Read("axis", _axis);
    }

    [[nodiscard]] Engine::RectTransform& Rect() const { return Engine::RectTransform::Of(Owner()); }

    Engine::Axis _axis = Engine::Axis::Horizontal;
};

class RectTransformPivotApplicator final : public RectApplicator {
    void Apply(float value) override {
        // Changes a copy and writes it back whole, so the other axis keeps its pivot: (0.5, 1)
        // with 0 along the first axis becomes (0, 1).
        auto pivot = Rect().Pivot();
        Along(pivot, _axis) = value;
        Rect().SetPivot(pivot);
    }
};

class RectTransformSizeApplicator final : public RectApplicator {
    void Apply(float value) override { Rect().SetSize(_axis, value); }
};

/// Drives animator parameters by name. A trigger fires at each notification; what does not fit is skipped.
class AnimatorApplicator final : public WithWidget<Engine::Component, Engine::Animator> {
    // The name is hashed once, on reading. From then on only the hash is used, both to find the
    // parameter and to set it.
    struct Parameter {
        int NameHash;
        Binding Source;
    };

    void Read(Field& data) override {
        data.ForEachMember([this](std::string_view name, Field& source) {
            _parameters.push_back({Engine::Animator::StringToHash(name), source.As<Binding>()});
        });
    }

    // Subscriptions last from enabling to disabling. Enabling again looks up the sources anew and
    // sets their present values, which makes up for changes missed in between.
    void OnEnabled() override {
        if (_widget) {
            std::ranges::for_each(_parameters, std::bind_front(&AnimatorApplicator::Bind, this));
        }
    }

    void OnDisabled() override { _lifetime.Release(); }

    // The animator's own parameter type decides which property type is wanted. A name that the
    // animator does not have is passed over without an error.
    void Bind(const Parameter& parameter) {
        using enum Engine::AnimatorParameterType;
        const auto& known = _widget->Parameters();
        const auto target = std::ranges::find(known, parameter.NameHash, &Engine::AnimatorParameter::NameHash);
        if (target == known.end()) {
            return;
        }
        switch (target->Type) {
            case Float: return BindSetter(parameter, &Engine::Animator::SetFloat);
            case Int: return BindSetter(parameter, &Engine::Animator::SetInteger);
            case Bool: return BindSetter(parameter, &Engine::Animator::SetBool);
            case Trigger:
                // Takes a property of any type, as only the notification counts and the value is
                // not read. Unlike the setters below, nothing is fired at the moment of binding.
                _lifetime.Retain(parameter.Source.LookupProperty(),
                                 [this, hash = parameter.NameHash] { _widget->SetTrigger(hash); });
        }
    }

    template <typename T>
    void BindSetter(const Parameter& parameter, void (Engine::Animator::*setter)(int, T)) {
        // `T` comes from the setter, so `SetFloat` asks for an `IProperty<float>`. The cast gives
        // null both for a missing property and for one of another type; an integer property is
        // thus not converted for a float parameter.
        if (const auto property = std::dynamic_pointer_cast<IProperty<T>>(parameter.Source.LookupProperty())) {
            const auto set = [this, setter, hash = parameter.NameHash](T value) { (*_widget.*setter)(hash, value); };
            set(property->Value());
            // The call above hands over the current value, so the animator need not wait for the
            // first change; this keeps it up to date afterwards.
            _lifetime.Retain(property, set);
        }
    }

    std::vector<Parameter> _parameters;
    // Holds the subscriptions, whose callbacks capture `this` and use `_widget` without a test.
    // That holds because `OnEnabled` binds only when there is a widget.
    DisposableCollection _lifetime;
};

// `!=` with `_inverse` flips the value in both directions, so a round trip gives back what went
// in. With `_inverse` set, a property of true shows the toggle off, and switching it on submits
// false.
class ToggleBound final : public WithWidget<BooleanBound, Engine::Toggle> {
    void Read(Field& data) override {
        BooleanBound::Read(data);
        data.Read("inverse", _inverse);
    }

    void Apply(bool value) override {
        if (_widget) {
            _widget->SetIsOn(value != _inverse);
        }
    }

    void Bind() override {
        if (_widget) {
            // Handing the subscription to `Lifetime()` leaves its release to the base class; the
            // callback captures `this`, so it must not outlive this object.
            Lifetime().Retain(_widget->OnValueChanged.Subscribe([this](bool isOn) { Submit(isOn != _inverse); }));
        }
    }

    bool _inverse = false;
};

class SliderBound final : public WithWidget<FloatBound, Engine::Slider> {
    void Apply(float value) override {
        if (_widget) {
            _widget->SetValue(value);
        }
    }

    void Bind() override {
        if (_widget) {
            Lifetime().Retain(_widget->OnValueChanged.Subscribe([this](float value) { Submit(value); }));
        }
    }
};

class InputFieldBound final : public WithWidget<StringBound, Engine::InputField> {
    void Read(Field& data) override {
        StringBound::Read(data);
        data.Read("changeOnEdit", _changeOnEdit);
    }

    void Apply(OptionalString value) override {
        if (_widget) {
            // None is shown as empty text. The way back has no such case: an emptied field submits
            // an empty string, not none.
            _widget->SetText(std::move(value).value_or(""));
        }
    }

    void Bind() override {
        if (_widget) {
            // Picks between submitting at every change and only once editing ends. Taken by
            // reference, so that the subscription goes to the widget's own event and not to a
            // copy.
            auto& edited = _changeOnEdit ? _widget->OnValueChanged : _widget->OnEndEdit;
            Lifetime().Retain(edited.Subscribe([this](std::string text) { Submit(std::move(text)); }));
        }
    }

    bool _changeOnEdit = false;
};

}  // namespace

// The strings are the names that data uses, so renaming one breaks the data that mentions it. Each
// instance of `GenericApplicator` needs a name of its own.
void Detail::RegisterWidgetBindings() {
    auto& types = Engine::Types();
    types.Add<TextApplicator>("TextApplicator");
    types.Add<InteractableApplicator>("InteractableApplicator");
    types.Add<GenericApplicator<BooleanApplicator, bool>>("GenericBooleanApplicator");
    types.Add<GenericApplicator<IntegerApplicator, int>>("GenericIntegerApplicator");
    types.Add<GenericApplicator<FloatApplicator, float>>("GenericFloatApplicator");
    // Takes a boxed value of any type and raises its text, hence the separate `Applied` and
    // `Raised` types.
    types.Add<GenericApplicator<AnyValueApplicator, const Boxed&, std::string>>("GenericStringApplicator");
    types.Add<RectTransformPivotApplicator>("RectTransformPivotApplicator");
    types.Add<RectTransformSizeApplicator>("RectTransformSizeApplicator");
    types.Add<AnimatorApplicator>("AnimatorApplicator");
    types.Add<ToggleBound>("ToggleBound");
    types.Add<SliderBound>("SliderBound");
    types.Add<InputFieldBound>("InputFieldBound");
}

}  // namespace Korvath::Bindings
