/*
 * Reads the settings of images and panels and draws them with a brush that carries their colour,
 * material and fill. Both go through Shaded, so tint, grey and partial fill work alike for a
 * sprite and a box.
 */
#include "engine/ui/widgets/image.h"

#include "engine/ui/drawing/painter.h"
#include "platform/numbers.h"

namespace Korvath::Engine {
namespace {

constexpr float NaturalSpriteSize = 48;

}  // namespace

void Graphic::Read(Field& data) {
    data.Read("color", _color);
    data.Read("raycast", RaycastTarget);
}

void UiMaterial::Read(Field& data) {
    data.Read("grey", IsGrey);
    data.Read("color", Tint);
}

void Image::Read(Field& data) {
    data.ReadShort("sprite", _sprite);
    ReadShading(data);
}

void Image::ReadShading(Field& data) {
    Graphic::Read(data);
    data.Read("amount", _fillAmount);
    data.Read("sweep", _fillMethod);
    data.Read("grey", _isGrey);
    data.Read("material", _material);
}

bool Image::OnMessage(std::string_view method, std::string_view argument) {
    if (method != "SetFillAmount") {
        return false;
    }
    SetFillAmount(Numbers::ParseFloat(argument));
    return true;
}

Brush Image::Shaded(Brush brush, Vector2 size) const {
    // Colours multiply, so the image's opacity, its material's and that inherited from above all
    // combine. Grey can only be added: a material that is not grey does not undo the image's own
    // flag.
    brush.Multiply(GetColor());
    brush.IsGrey |= _isGrey;
    if (_material) {
        brush.Multiply(_material->Tint);
        brush.IsGrey |= _material->IsGrey;
    }
    brush.FillAmount = _fillAmount;
    brush.Fill = _fillMethod;
    brush.FillArea = {{}, size};
    return brush;
}

// The same for both axes and whatever the sprite.
float Image::MeasureContent(Axis, float) {
    return NaturalSpriteSize;
}

void Image::Draw(Painter& painter, const Brush& brush, Vector2 size) {
    painter.DrawSprite(Shaded(brush, size), ShownSprite(), {{}, size});
}

void Panel::Read(Field& data) {
    // Skips Image::Read, which would read a sprite and take the short form that belongs to the
    // fill here.
    ReadShading(data);
    // Naming a border or glow is enough to make it show; the widths read further down can still
    // replace these defaults.
    if (data.Read("border", Look.Border)) {
        Look.BorderWidth = 2;
    }
    if (data.Read("glow", Look.Glow)) {
        Look.GlowSize = 16;
    }
    // A panel with a border or glow is hollow unless it names a fill, so this has to stand after
    // those two and before "fill" is read.
    if (Look.BorderWidth > 0 || Look.GlowSize > 0) {
        Look.Fill = {0, 0, 0, 0};
    }
    data.ReadShort("fill", Look.Fill);
    data.Read("fillEnd", Look.FillEnd);
    data.Read("horizontal", Look.HorizontalGradient);
    data.Read("radius", Look.Corners);
    // Both keys set the same corners. If "cut" is present its sizes replace those of "radius", and
    // the corners are cut instead of round.
    Look.CutCorners = data.Read("cut", Look.Corners);
    data.Read("borderWidth", Look.BorderWidth);
    data.Read("glowSize", Look.GlowSize);
    data.Read("shadow", Look.ShadowSize);
    data.Read("shadowColor", Look.Shadow);
}

void Panel::Draw(Painter& painter, const Brush& brush, Vector2 size) {
    painter.List.AddPanel(Shaded(brush, size), {{}, size}, Look);
}

}  // namespace Korvath::Engine
