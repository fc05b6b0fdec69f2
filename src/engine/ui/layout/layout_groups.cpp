/*
 * Sizes and places the children of a layout group, in a line or in a grid. Measuring answers how
 * much space the content wants; arranging takes the size that was granted and gives each child its
 * frame. Both gather the children anew, so neither relies on what the other left behind.
 * Coordinates grow upwards from the lower left corner, which is why columns and grid rows are
 * counted from the bottom when placed.
 */
#include "engine/ui/layout/layout_groups.h"

#include <glm/common.hpp>

namespace Korvath::Engine {

void LayoutElement::Read(Field& data) {
    data.Read("ignore", _ignoreLayout);
    data.Read("minWidth", _minSize.x);
    data.Read("minHeight", _minSize.y);
    data.Read("maxWidth", _maxSize.x);
    data.Read("maxHeight", _maxSize.y);
    data.Read("weight", _weight);
}

void LayoutElement::SetIgnoreLayout(bool ignore) {
    // Invalidates the layout on a real change, not when the same value is set again.
    if (std::exchange(_ignoreLayout, ignore) != ignore) {
        Transform().Invalidate();
    }
}

void LayoutGroup::Read(Field& data) {
    data.Read("padding", _padding);
    data.Read("align", _alignment);
}

void LayoutGroup::GatherMembers() {
    _members.clear();
    for (const auto& child : Owner().Children()) {
        if (auto& rect = RectTransform::Of(*child); rect.TakesPartInLayout()) {
            _members.push_back(&rect);
        }
    }
}

Vector2 LayoutGroup::Align(Vector2 block, Vector2 size) const {
    // The free space is split by the alignment: with a size of 100, padding of 10 on both sides
    // and a block of 40 at 0.5, the block starts at 10 + 40 * 0.5 = 30. A block that is too large
    // makes the free space negative and sticks out.
    return Vector2(_padding.Left, _padding.Bottom) + (size - _padding.Total() - block) * _alignment.Point;
}

LinearLayout::LinearLayout(Axis direction) : _direction(direction) {
    _alignment.Point.y = direction == Axis::Horizontal ? 0.5f : 1;
}

void LinearLayout::Read(Field& data) {
    data.ReadShort("spacing", _spacing);
    LayoutGroup::Read(data);
    data.Read("reverse", _isReversed);
    data.Read("spread", _spreads);
}

float LinearLayout::Gaps() const {
    // With no members, the unsigned size minus one would wrap to a huge number.
    return _members.empty() ? 0 : _spacing * static_cast<float>(_members.size() - 1);
}

// Adds lengths along the direction and takes the largest across it. Members of 30 and 50 with
// spacing 5 and 20 of padding want 105 along and 70 across. Heights need the widths assigned
// first, since a member's height can depend on its width.
float LinearLayout::MeasureContent(Axis axis, float width) {
    GatherMembers();
    _sizes.assign(_members.size(), {});
    if (axis == Axis::Vertical) {
        AssignLengths(Axis::Horizontal, width);
    }
    float total = axis == _direction ? Gaps() : 0;
    for (std::size_t i = 0; i < _members.size(); ++i) {
        const float wanted = _members[i]->Wanted(axis, _sizes[i].x);
        total = axis == _direction ? total + wanted : std::max(total, wanted);
    }
    return total + Along(_padding.Total(), axis);
}

void LinearLayout::AssignLengths(Axis axis, float outerLength) {
    const bool isAlong = axis == _direction;
    const float room = outerLength - Along(_padding.Total(), axis) - (isAlong ? Gaps() : 0);
    float used = 0;
    for (std::size_t i = 0; i < _members.size(); ++i) {
        auto& member = *_members[i];
        const auto length = member.LengthAlong(axis);
        auto& size = Along(_sizes[i], axis);
        if (length.Is == Length::Share) {
            size = member.Limited(axis, length.Value * room);
        } else if (length.Is == Length::Fill || (length.Is == Length::Unspecified && !isAlong)) {
            // Along the direction a filling member starts at its minimum and grows in
            // `ShareLeftover`; across it, it takes the whole room.
            size = member.Limited(axis, isAlong ? 0 : room);
        } else {
            size = member.Wanted(axis, _sizes[i].x);
            if (length.Is == Length::Content && !isAlong && axis == Axis::Horizontal) {
                size = member.Limited(axis, std::min(size, room));
            }
        }
        used += size;
    }
    // A column that is too tall is not shrunk; its members run over the edge.
    if (isAlong && (used < room || axis == Axis::Horizontal)) {
        ShareLeftover(axis, room - used);
    }
}

// Weights decide the split. Spare room of 60 with weights 1 and 2 adds 20 and 40; a lack of 30
// among contents of 100 and 50 leaves 80 and 40. What a member's limits refuse is not passed on to
// the others.
void LinearLayout::ShareLeftover(Axis axis, float leftover) {
    // Spare room goes to those that fill. A row that is too full takes it from those sized by their content, whose
    // texts then wrap or shrink.
    const auto weightOf = [&](std::size_t i) {
        const auto kind = _members[i]->LengthAlong(axis).Is;
        if (leftover > 0) {
            return kind == Length::Fill ? _members[i]->Weight() : 0;
        }
        return kind == Length::Content || kind == Length::Unspecified ? Along(_sizes[i], axis) : 0;
    };
    float total = 0;
    for (std::size_t i = 0; i < _members.size(); ++i) {
        total += weightOf(i);
    }
    // A total of zero means that nobody can give or take, and avoids a division by zero.
    for (std::size_t i = 0; total > 0 && i < _members.size(); ++i) {
        auto& size = Along(_sizes[i], axis);
        size = _members[i]->Limited(axis, size + leftover * weightOf(i) / total);
    }
}

void LinearLayout::Arrange(Vector2 size) {
    GatherMembers();
    // Frames are laid from the low coordinate upwards, so a normal column is turned round to put
    // its first child on top, and a reversed one is left as it is.
    if (_isReversed != (_direction == Axis::Vertical)) {
        std::ranges::reverse(_members);
    }
    _sizes.assign(_members.size(), {});
    AssignLengths(Axis::Horizontal, size.x);
    AssignLengths(Axis::Vertical, size.y);

    float total = Gaps();
    for (const auto member : _sizes) {
        total += Along(member, _direction);
    }
    float spacing = _spacing;
    if (const float room = Along(size - _padding.Total(), _direction); _spreads && _sizes.size() > 1 && room > total) {
        // Room of 200 for a total of 140 with three members widens each of the two gaps by 30. The
        // total then equals the room, so alignment no longer shifts the line.
        spacing += (room - total) / static_cast<float>(_sizes.size() - 1);
        total = room;
    }

    float pen = Along(Align(Vector2(total), size), _direction);
    for (std::size_t i = 0; i < _members.size(); ++i) {
        // Each member is aligned by itself across the direction; along it, the running pen
        // replaces the result.
        auto corner = Align(_sizes[i], size);
        Along(corner, _direction) = pen;
        _members[i]->SetFrame({corner, _sizes[i]});
        pen += Along(_sizes[i], _direction) + spacing;
    }
}

void GridLayout::Read(Field& data) {
    LayoutGroup::Read(data);
    data.Require("cell", _cell);
    data.Read("spacing", _spacing);
    data.Read("columns", _columns);
    data.Read("rows", _rows);
    data.Read("stretch", _stretches);
    // `CellCounts` divides by this sum. The negated comparison also catches NaN.
    if (!(_cell.x + _spacing.x >= 1)) {
        data.Fail("a cell needs a width");
    }
}

// A given number of rows wins over columns: 7 members in 3 rows make 3 columns. Otherwise columns
// are given or fitted, at least one.
Vector2 GridLayout::CellCounts(float width) const {
    const auto count = static_cast<float>(_members.size());
    if (_rows > 0) {
        return {std::ceil(count / static_cast<float>(_rows)), _rows};
    }
    // The last cell needs no gap, so one spacing is added to the width: 320 holds three cells of
    // 100 with spacing 10, as 330 / 110 = 3. The small extra keeps rounding from losing a column
    // that just fits.
    const float fitting = std::floor((width - _padding.Total().x + _spacing.x + 0.01f) / (_cell.x + _spacing.x));
    const float columns = _columns > 0 ? static_cast<float>(_columns) : std::max(1.0f, fitting);
    return {columns, std::ceil(count / columns)};
}

float GridLayout::MeasureContent(Axis axis, float width) {
    GatherMembers();
    // The width of all members side by side, so an unconstrained grid asks for a single row.
    const float oneRow = static_cast<float>(_members.size()) * (_cell.x + _spacing.x) + _padding.Total().x - _spacing.x;
    const auto counts = CellCounts(axis == Axis::Horizontal ? oneRow : width);
    // An empty grid would come out at minus one spacing; the clamp leaves just the padding.
    return Along(glm::max(counts * (_cell + _spacing) - _spacing, 0.0f) + _padding.Total(), axis);
}

void GridLayout::Arrange(Vector2 size) {
    GatherMembers();
    const auto counts = CellCounts(size.x);
    auto step = _cell + _spacing;
    if (_stretches && counts.x > 0) {
        // Stretching widens the cells, not the gaps: 350 without padding, for 3 columns with
        // spacing 10, gives a step of 120 and cells of 110.
        step.x = (size.x - _padding.Total().x + _spacing.x) / counts.x;
    }
    const auto corner = Align(counts * step - _spacing, size);
    const float lineLength = _rows > 0 ? counts.y : counts.x;
    for (std::size_t i = 0; i < _members.size(); ++i) {
        const float line = std::floor(static_cast<float>(i) / lineLength);
        const float place = static_cast<float>(i) - line * lineLength;
        const auto cell = _rows > 0 ? Vector2(line, counts.y - 1 - place) : Vector2(place, counts.y - 1 - line);
        _members[i]->SetFrame({corner + cell * step, step - _spacing});
    }
}

}  // namespace Korvath::Engine
