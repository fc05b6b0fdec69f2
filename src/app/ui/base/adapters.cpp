/*
 * Computes the floats and texts that views bind to, out of other bindings and authored fields.
 * ReadFields takes the fields, Bind subscribes to the sources, and Evaluate works the value out
 * from what the sources hold at that moment. The texts chosen by an integer share one base and the
 * localized texts another; each base does the subscribing, and its subclasses supply the choice or
 * the translation. The damped float is the exception, as it moves by itself in every update.
 */
#include "app/ui/base/adapters.h"

#include "app/content/localization_service.h"
#include "app/kernel/registration.h"
#include "bindings/views/adapters/adapter.h"
#include "engine/frame_time.h"
#include "engine/scene/field.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::App {
namespace {

using namespace Bindings;
using Engine::Field;

/// Glides toward its source, from 0.
class FloatDampingAdapter final : public FloatPropertyAdapter {
    void ReadFields(Field& data) override {
        data.ReadShort("source", _source);
        data.Read("damping", _damping);
    }
    // Nothing to subscribe to: OnUpdate reads the source in each update, so a change of it is
    // picked up there.
    void Bind() override {}
    float Evaluate() override { return _value; }
    void OnUpdate() override {
        // Covers a share of the distance that is left. With a damping of 5 and a frame of 0.02
        // seconds the share is 0.1, so a source of 10 takes the value from 0 to 1, then to 1.9. A
        // source without a value pulls toward 0.
        _value = Engine::Maths::Lerp(_value, _source.GetValueOrDefault(0), Engine::Time().DeltaTime() * _damping);
        OnChanged();
    }

    NumericBinding _source;
    float _damping = 5;
    float _value = 0;
};

// Both sides become floats before the division, so the integer 1 over 4.0 gives 0.25 in each
// pairing of types.
template <typename Numerator, typename Denominator>
class RatioAdapter final : public FloatPropertyAdapter {
    void ReadFields(Field& data) override {
        data.Read("numerator", _numerator);
        data.Read("denominator", _denominator);
        data.Read("clamp", _clamp);
    }
    void Bind() override {
        Subscribe(_numerator);
        Subscribe(_denominator);
    }
    float Evaluate() override {
        const auto numerator = static_cast<float>(_numerator.GetValueOrDefault(0));
        // A denominator without a value counts as 1, which leaves the numerator as the result.
        const auto denominator = static_cast<float>(_denominator.GetValueOrDefault(1));
        // Dividing by zero would hand the view an infinity or a NaN; 0 shows as an empty bar
        // instead.
        if (Comparison::Float(denominator, 0)) {
            return 0;
        }
        // Clamped, 3 over 2 gives 1 and -1 over 2 gives 0; unclamped they give 1.5 and -0.5.
        return _clamp ? Engine::Maths::Clamp01(numerator / denominator) : numerator / denominator;
    }

    TypedValueBinding<Numerator> _numerator;
    TypedValueBinding<Denominator> _denominator;
    bool _clamp = false;
};

using FloatRatioAdapter = RatioAdapter<float, float>;
using FloatToIntRatioAdapter = RatioAdapter<float, int>;
using IntToFloatRatioAdapter = RatioAdapter<int, float>;

/// A text that is chosen by an integer, which must be bound.
class IntegerChoiceAdapter : public StringPropertyAdapter {
protected:
    void ReadFields(Field& data) override { data.Require("source", _source); }
    [[nodiscard]] virtual const std::string& Choose(int value) const = 0;

private:
    void Bind() final { Subscribe(_source); }
    OptionalString Evaluate() final {
        // The property is fetched anew at each evaluation. When there is none, the exception
        // carries the key that was looked for, where the other adapters fall back to a default.
        const auto source = _source.BoundProperty();
        return source ? Choose(source->Value())
                      : throw BindingNotFoundException(_source.Key().Id, PropertyType::Integer);
    }

    IntegerBinding _source;
};

/// Its texts are keys of a colour map.
class IntValueSelectColorAdapter final : public IntegerChoiceAdapter {
    void ReadFields(Field& data) override {
        IntegerChoiceAdapter::ReadFields(data);
        data.Read("positive", _positive);
        data.Read("negative", _negative);
        data.Read("neutral", _neutral);
    }
    const std::string& Choose(int value) const override {
        // Zero is taken out first, so what is neither zero nor below it is positive: -3 gives the
        // negative key, 0 the neutral one and 7 the positive one.
        return value == 0 ? _neutral : value < 0 ? _negative : _positive;
    }

    std::string _positive;
    std::string _negative;
    std::string _neutral;
};

class MapIntToStringAdapter final : public IntegerChoiceAdapter {
    void ReadFields(Field& data) override {
        IntegerChoiceAdapter::ReadFields(data);
        data.Read("options", _options);
        data.Read("fallbackValue", _fallbackValue);
    }
    const std::string& Choose(int value) const override {
        // The integer is an index that starts at 0. With three options, 2 picks the last, while 3
        // and -1 give the fallback.
        return value >= 0 && value < std::ssize(_options) ? _options[value] : _fallbackValue;
    }

    std::vector<std::string> _options;
    std::string _fallbackValue;
};

/// A new format shows only with the next change of an argument.
class StringBindingFormatAdapter final : public StringPropertyAdapter {
    void ReadFields(Field& data) override {
        data.Require("format", _format);
        data.Read("arguments", _arguments);
    }
    void Bind() override { Subscribe(_arguments); }
    OptionalString Evaluate() override {
        return FormatBoxed(_format.GetValueOrDefault().value_or(""), _arguments.BoxedValues());
    }

    StringBinding _format;
    ValueBindingArray _arguments;
};

/// A text that follows its source, its arguments and the language.
class LocalizingAdapter : public StringPropertyAdapter {
protected:
    void ReadFields(Field& data) override {
        data.Require("source", _source);
        data.Require("service", Service);
    }
    [[nodiscard]] std::string Source() const { return _source.GetValueOrDefault().value_or(""); }

    std::shared_ptr<LocalizationService> Service;
    // Filled only by the subclasses that format; in a plain LocalizationAdapter it stays empty.
    ValueBindingArray Arguments;

private:
    // Uses the service and the arguments, so ReadFields must have run before. It is final, so no
    // subclass can lose the refresh on a change of language.
    void Bind() final {
        Subscribe(_source);
        Subscribe(*Service);
        Subscribe(Arguments);
    }

    StringBinding _source;
};

class LocalizationAdapter : public LocalizingAdapter {
protected:
    void ReadFields(Field& data) override {
        LocalizingAdapter::ReadFields(data);
        data.Read("upper", _upper);
    }
    virtual std::string Translate() { return Service->Get(Source()); }

private:
    // Upper case is applied after the translation, so it never alters the key, but it does alter
    // the arguments that a formatting subclass has put into the text.
    OptionalString Evaluate() final { return _upper ? Text::ToUpper(Translate()) : Translate(); }

    bool _upper = false;
};

class LocalizationFormatAdapter final : public LocalizationAdapter {
    void ReadFields(Field& data) override {
        LocalizationAdapter::ReadFields(data);
        data.Read("arguments", Arguments);
    }
    std::string Translate() override {
        _values.clear();
        for (const auto& value : Arguments.BoxedValues()) {
            // An argument without a value becomes an empty text instead of being skipped. The
            // later ones thus keep their places: with the second of three missing, the third is
            // still the third.
            std::visit(Overloaded{[this](std::monostate) { _values.emplace_back(std::string_view()); },
                                  [this](const auto& present) { _values.emplace_back(present); }},
                       value);
        }
        return Service->Get(Source(), _values);
    }

    std::vector<Text::FormatArgument> _values;
};

/// The arguments go into the key, not into the text.
class LocalizationFormatKeyAdapter final : public LocalizingAdapter {
    void ReadFields(Field& data) override {
        LocalizingAdapter::ReadFields(data);
        data.Read("arguments", Arguments);
    }
    // Each combination of arguments makes a key of its own, which needs its own entry among the
    // texts.
    OptionalString Evaluate() override { return Service->Get(FormatBoxed(Source(), Arguments.BoxedValues())); }
};

}  // namespace

// Data can name an adapter only once it has a line here. The ratio template goes in through its
// aliases, one for each pair of types, and the two abstract bases are left out.
void RegisterAdapterTypes() {
    KORVATH_REGISTER(FloatDampingAdapter);
    KORVATH_REGISTER(FloatRatioAdapter);
    KORVATH_REGISTER(FloatToIntRatioAdapter);
    KORVATH_REGISTER(IntToFloatRatioAdapter);
    KORVATH_REGISTER(IntValueSelectColorAdapter);
    KORVATH_REGISTER(MapIntToStringAdapter);
    KORVATH_REGISTER(StringBindingFormatAdapter);
    KORVATH_REGISTER(LocalizationAdapter);
    KORVATH_REGISTER(LocalizationFormatAdapter);
    KORVATH_REGISTER(LocalizationFormatKeyAdapter);
}

}  // namespace Korvath::App
