#pragma once

#include "engine/scene/fadeable.h"
#include "engine/ui/ui_behaviour.h"

namespace Korvath::Engine {

/// Sets the size of a unit on the canvases at and below its object: the reference resolution just fits the screen, and
/// a screen of another shape has more room along one axis. Canvases without one use the default.
class CanvasScaler final : public Component {
public:
    static constexpr Vector2 DefaultResolution{1920, 1080};

    void Read(Field& data) override { data.ReadShort("referenceResolution", ReferenceResolution); }

    Vector2 ReferenceResolution = DefaultResolution;
};

/// A layer of UI that covers the screen, wherever its object stands. Disabled, it is neither drawn nor hit.
class Canvas final : public UiBehaviour {
public:
    void Read(Field& data) override;

    /// Higher ones lie on top; among equals, the one enabled later does.
    [[nodiscard]] int SortingOrder() const { return _sortingOrder; }
    /// Pixels per unit.
    [[nodiscard]] float ScaleFactor() const;
    [[nodiscard]] Vector2 Size() const { return Area().Size / ScaleFactor(); }
    [[nodiscard]] Placement ScreenPlacement() const;

private:
    void OnEnabled() override;
    void OnDisabled() override;
    /// In pixels.
    [[nodiscard]] Rect Area() const;

    int _sortingOrder = 0;
    bool _keepsToSafeArea = false;
};

/// Fades, locks or lets pointers through an object and its descendants.
class CanvasGroup final : public UiBehaviour, public IFadeable {
public:
    void Read(Field& data) override;
    /// "SetAlpha"
    bool OnMessage(std::string_view method, std::string_view argument) override;
    void SetOpacity(float opacity) override { Alpha = opacity; }

    float Alpha = 1;
    bool Interactable = true;
    bool BlocksRaycasts = true;

private:
    void Style(Brush& brush, Vector2) const override;
    [[nodiscard]] bool HidesFromPointer() const override { return !BlocksRaycasts; }
};

/// What its descendants have outside its rectangle is neither drawn nor hit.
class Mask final : public UiBehaviour {
    [[nodiscard]] bool ClipsChildren() const override { return true; }
};

}  // namespace Korvath::Engine
