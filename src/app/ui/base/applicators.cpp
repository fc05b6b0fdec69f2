/*
 * Carries bound values over to scene objects: camera priorities, colours, sprites, texts, fills,
 * and which objects are active. Most classes receive the value in Apply from their base in the
 * bindings library, and those built on Beside pass it to a component of their own object.
 * EventPlayer and the anchor applicator instead subscribe by themselves, from being enabled until
 * being disabled. The function at the end makes these classes known to data, together with the
 * adapters and the base components of the screens.
 */
#include "app/definitions/maps.h"
#include "app/kernel/registration.h"
#include "app/ui/base/adapters.h"
#include "app/ui/base/components.h"
#include "app/ui/base/consent_popup.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/popups.h"
#include "bindings/views/applicator.h"
#include "engine/animation/timeline_player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets/controls.h"
#include "engine/ui/widgets/label.h"
#include "engine/world/camera.h"
#include "engine/world/visual_effect.h"

namespace Korvath::App {
namespace {

using namespace Bindings;
using Engine::Field;
using Engine::Ref;
using Engine::SceneObject;
using Objects = std::vector<Ref<SceneObject>>;

/// A component that acts on the `Target` of its own object.
template <typename Base, typename Target>
class Beside : public Base {
protected:
    // The lookup happens once, so a Target that joins the object later goes unnoticed. A subclass
    // with its own OnCreated must call this one, or TheTarget stays empty.
    void OnCreated() override { TheTarget = this->Owner().template Get<Target>(); }

    Ref<Target> TheTarget;
};

void SetActive(const Objects& objects, bool isActive) {
    for (const auto& object : objects) {
        object->SetActive(isActive);
    }
}

// No map, no key, an empty key and a key that the map lacks all lead to the fallback. The result
// refers to the map's entry or to the fallback itself, so neither may be a temporary that ends
// before the result is used; the callers pass members.
template <typename Map, typename Value>
const Value& LookUp(const Map* map, const OptionalString& key, const Value& fallback) {
    const auto* found = map && key && !key->empty() ? map->TryGetValue(*key) : nullptr;
    return found ? *found : fallback;
}

class VirtualCameraPriorityApplicator final : public Beside<IntegerApplicator, Engine::VirtualCamera> {
    void Apply(int value) override { TheTarget->Priority = value; }
};

class VirtualCameraSwitchPriorityApplicator final : public Beside<BooleanApplicator, Engine::VirtualCamera> {
    void Read(Field& data) override {
        Beside::Read(data);
        data.Read("truePriority", _truePriority);
        data.Read("falsePriority", _falsePriority);
    }
    // With the default fields, true gives 20 and false gives 0.
    void Apply(bool value) override { TheTarget->Priority = value ? _truePriority : _falsePriority; }

    int _truePriority = 20;
    int _falsePriority = 0;
};

class ColorKeyApplicator final : public Beside<StringApplicator, Engine::Graphic> {
    void Read(Field& data) override {
        Beside::Read(data);
        data.Require("map", _map);
        data.Read("defaultColor", _defaultColor);
    }
    void Apply(OptionalString key) override { TheTarget->SetColor(LookUp(_map.get(), key, _defaultColor)); }

    std::shared_ptr<const ColorMap> _map;
    // Opaque white unless authored, so an unknown key then shows the graphic untinted.
    Engine::Color _defaultColor{1, 1, 1, 1};
};

class SpriteKeyApplicator final : public Beside<StringApplicator, Engine::Image> {
    void Read(Field& data) override {
        Beside::Read(data);
        data.Require("map", _map);
        data.Read("defaultSprite", _defaultSprite);
    }
    void Apply(OptionalString key) override { TheTarget->SetOverrideSprite(LookUp(_map.get(), key, _defaultSprite)); }

    std::shared_ptr<const SpriteMap> _map;
    Engine::Sprite _defaultSprite;
};

class RichTextLabelApplicator final : public Beside<AnyValueApplicator, Engine::Label> {
    void Apply(const Boxed& value) override {
        // An object without a label is passed over, while most classes here count on their target
        // being there.
        if (TheTarget) {
            TheTarget->SetText(ToText(value));
        }
    }
};

class SceneObjectActiveApplicator final : public BooleanApplicator {
    void Read(Field& data) override {
        BooleanApplicator::Read(data);
        data.Read("target", _target);
    }
    void Apply(bool value) override {
        // The target may be left out of the data; a change then does nothing.
        if (_target) {
            _target->SetActive(value);
        }
    }

    Ref<SceneObject> _target;
};

class SceneObjectGroupActiveApplicator final : public BooleanApplicator {
    void Read(Field& data) override {
        BooleanApplicator::Read(data);
        data.Read("activeGroup", _activeGroup);
        data.Read("inactiveGroup", _inactiveGroup);
    }
    // The two groups are always set to opposite states. The inactive group comes second and so has
    // the last word on an object listed in both: true hides it and false shows it.
    void Apply(bool value) override {
        SetActive(_activeGroup, value);
        SetActive(_inactiveGroup, !value);
    }

    Objects _activeGroup;
    Objects _inactiveGroup;
};

class SceneObjectIntGroupActiveApplicator final : public IntegerApplicator {
    void Read(Field& data) override {
        IntegerApplicator::Read(data);
        data.Read("states", _states);
    }
    // The value is an index into the states. With three of them, 1 shows the second and hides the
    // others, and -1 or 3 hides all. An object belongs in one state only, since the last state
    // that lists it decides: listed in 0 and 1, it would be hidden for 0.
    void Apply(int value) override {
        for (int state = 0; state < std::ssize(_states); ++state) {
            SetActive(_states[state], state == value);
        }
    }

    /// The objects of one state, authored as an array.
    using SceneObjectList = Objects;

    std::vector<SceneObjectList> _states;
};

class TransformLocalScaleXZApplicator final : public FloatApplicator {
    // Only the two horizontal axes follow the value: 2 gives 2, 1, 2. The height is written as 1
    // each time, so an authored height scale does not last.
    void Apply(float value) override { Owner().LocalScale = {value, 1, value}; }
};

class CanvasGroupAlphaApplicator final : public Beside<FloatApplicator, Engine::CanvasGroup> {
    void Apply(float value) override { TheTarget->Alpha = value; }
};

class CanvasGroupBlockRaycastApplicator final : public Beside<BooleanApplicator, Engine::CanvasGroup> {
    void Apply(bool value) override { TheTarget->BlocksRaycasts = value; }
};

class ChangeMaterialApplicator final : public BooleanApplicator {
    void Read(Field& data) override {
        BooleanApplicator::Read(data);
        data.Require("image", _image);
        data.Require("material", _material);
    }
    // False passes no material at all. The one that the image had before is not remembered, so it
    // does not come back.
    void Apply(bool value) override { _image->SetMaterial(value ? _material : nullptr); }

    Ref<Engine::Image> _image;
    std::shared_ptr<const Engine::UiMaterial> _material;
};

class ImageFillApplicator final : public Beside<FloatApplicator, Engine::Image> {
    void Apply(float value) override { TheTarget->SetFillAmount(value); }
};

class SliderApplicator final : public Beside<FloatApplicator, Engine::Slider> {
    void Apply(float value) override {
        // Like the label, the slider may be absent; the value is then dropped.
        if (TheTarget) {
            TheTarget->SetValue(value);
        }
    }
};

class VisualEffectPropertyApplicator final : public Beside<FloatApplicator, Engine::VisualEffect> {
    void Read(Field& data) override {
        Beside::Read(data);
        // Required, because each value is written to the effect under this name.
        data.Require("propertyKey", _propertyKey);
    }
    void Apply(float value) override { TheTarget->SetFloat(_propertyKey, value); }

    std::string _propertyKey;
};

/// Plays what stands beside it whenever an event fires.
template <typename Player>
class EventPlayer final : public Beside<SubscriberComponent, Player> {
    void Read(Field& data) override { data.ReadShort("source", _source); }
    // Passes itself as the subscriber, so a firing event arrives in OnChanged. The subscription
    // ends when the object is disabled, and an event that fires in the meantime is not played
    // afterwards.
    void OnEnabled() override { Retain(_subscription, _source.BoundEvent(), *this); }
    void OnDisabled() override { _subscription.Dispose(); }
    // The base depends on the template parameter, so the member is found only through this->.
    void OnChanged() override { this->TheTarget->Play(); }

    EventBinding _source;
    Subscription _subscription;
};

using TimelinePlay = EventPlayer<Engine::TimelinePlayer>;
using VisualEffectPlay = EventPlayer<Engine::VisualEffect>;

/// Pins its rectangle to a point of the parent, such as a robot's place on the screen.
class RectTransformAnchorApplicator final : public SubscriberComponent {
    void Read(Field& data) override {
        data.Read("verticalSource", _verticalSource);
        data.Read("horizontalSource", _horizontalSource);
    }

    void OnEnabled() override {
        // The properties are fetched each time the object is enabled, so a binding that changed
        // while it was disabled takes effect here.
        _vertical = _verticalSource.BoundProperty();
        _horizontal = _horizontalSource.BoundProperty();
        _lifetime.Retain(_vertical, *this).Retain(_horizontal, *this);
        // Places the rectangle at once, without waiting for the first change of either source.
        OnChanged();
    }

    void OnDisabled() override { _lifetime.Release(); }

    void OnChanged() override {
        auto& rectangle = Engine::RectTransform::Of(Owner());
        auto min = rectangle.AnchorMin();
        auto max = rectangle.AnchorMax();
        // Equal minimum and maximum anchors pin the axis to one point, while an axis without a
        // property keeps its anchors. With only a vertical value of 0.3, y runs from 0.3 to 0.3
        // and x stays as it was.
        if (_vertical) {
            min.y = max.y = _vertical->Value();
        }
        if (_horizontal) {
            min.x = max.x = _horizontal->Value();
        }
        rectangle.SetAnchors(min, max);
    }

    FloatBinding _verticalSource;
    FloatBinding _horizontalSource;
    std::shared_ptr<IProperty<float>> _vertical;
    std::shared_ptr<IProperty<float>> _horizontal;
    DisposableCollection _lifetime{2};
};

}  // namespace

void RegisterUiBaseTypes() {
    // The adapters come along here, so the caller needs no second call for them.
    RegisterAdapterTypes();
    KORVATH_REGISTER(VirtualCameraPriorityApplicator);
    KORVATH_REGISTER(VirtualCameraSwitchPriorityApplicator);
    KORVATH_REGISTER(ColorKeyApplicator);
    KORVATH_REGISTER(SpriteKeyApplicator);
    KORVATH_REGISTER(RichTextLabelApplicator);
    KORVATH_REGISTER(SceneObjectActiveApplicator);
    KORVATH_REGISTER(SceneObjectGroupActiveApplicator);
    KORVATH_REGISTER(SceneObjectIntGroupActiveApplicator);
    KORVATH_REGISTER(TransformLocalScaleXZApplicator);
    KORVATH_REGISTER(CanvasGroupAlphaApplicator);
    KORVATH_REGISTER(CanvasGroupBlockRaycastApplicator);
    KORVATH_REGISTER(ChangeMaterialApplicator);
    KORVATH_REGISTER(ImageFillApplicator);
    KORVATH_REGISTER(SliderApplicator);
    KORVATH_REGISTER(VisualEffectPropertyApplicator);
    // One template makes both players, and the aliases give each a plain name to register.
    KORVATH_REGISTER(TimelinePlay);
    KORVATH_REGISTER(VisualEffectPlay);
    KORVATH_REGISTER(RectTransformAnchorApplicator);

    // These are declared in headers of their own. The classes above sit in an unnamed namespace,
    // so they can be registered only from here.
    KORVATH_REGISTER(LongTapButton);
    KORVATH_REGISTER(CustomCanvasScaler);
    KORVATH_REGISTER(ShrinkToParentWidth);
    KORVATH_REGISTER(TimelineController);
    KORVATH_REGISTER(InfoPopup);
    KORVATH_REGISTER(GdprPopup);
    KORVATH_REGISTER(AbstractHint);
    KORVATH_REGISTER(SimpleInfoHintContent);
    KORVATH_REGISTER(RobotInfoHintContent);
}

}  // namespace Korvath::App
