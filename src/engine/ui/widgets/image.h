#pragma once

#include "engine/scene/assets.h"
#include "engine/scene/fadeable.h"
#include "engine/ui/drawing/sprite.h"
#include "engine/ui/ui_behaviour.h"

namespace Korvath::Engine {

/// Something visible with a colour: an image, a panel or a label.
class Graphic : public UiBehaviour, public IFadeable {
public:
    void Read(Field& data) override;

    [[nodiscard]] Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    void SetOpacity(float opacity) override { _color.A = opacity; }

    /// Whether a pointer stops here. At first only panels do.
    bool RaycastTarget = false;

private:
    [[nodiscard]] bool CatchesPointer() const override { return RaycastTarget; }

    Color _color{1, 1, 1, 1};
};

/// Another way to shade an image, such as {"type": "UiMaterial", "grey": true}.
class UiMaterial final : public Asset {
public:
    void Read(Field& data) override;

    bool IsGrey = false;
    Color Tint{1, 1, 1, 1};
};

/// Shows a sprite, undistorted and multiplied by the colour.
class Image : public Graphic {
public:
    void Read(Field& data) override;
    /// "SetFillAmount"
    bool OnMessage(std::string_view method, std::string_view argument) override;

    [[nodiscard]] const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(Sprite sprite) { _sprite = std::move(sprite); }
    /// Shown instead of the sprite, unless it is empty.
    void SetOverrideSprite(Sprite sprite) { _overrideSprite = std::move(sprite); }
    [[nodiscard]] const Sprite& ShownSprite() const { return _overrideSprite ? _overrideSprite : _sprite; }

    /// The share that shows, from 0 to 1.
    [[nodiscard]] float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount) { _fillAmount = Maths::Clamp01(amount); }

    [[nodiscard]] const std::shared_ptr<const UiMaterial>& Material() const { return _material; }
    /// Null is the default.
    void SetMaterial(std::shared_ptr<const UiMaterial> material) { _material = std::move(material); }

protected:
    void ReadShading(Field& data);
    /// The brush with this image's colour, material and fill.
    [[nodiscard]] Brush Shaded(Brush brush, Vector2 size) const;

private:
    float MeasureContent(Axis, float) override;
    void Draw(Painter& painter, const Brush& brush, Vector2 size) override;

    Sprite _sprite;
    Sprite _overrideSprite;
    float _fillAmount = 1;
    FillMethod _fillMethod = FillMethod::Right;
    bool _isGrey = false;
    std::shared_ptr<const UiMaterial> _material;
};

/// An image that is a box instead of a sprite. Its colour multiplies fill, border and glow alike.
class Panel final : public Image {
public:
    Panel() { RaycastTarget = true; }

    void Read(Field& data) override;

    PanelStyle Look;

private:
    float MeasureContent(Axis, float) override { return 0; }
    void Draw(Painter& painter, const Brush& brush, Vector2 size) override;
};

}  // namespace Korvath::Engine
