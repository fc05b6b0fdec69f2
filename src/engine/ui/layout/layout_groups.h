#pragma once

#include "engine/ui/ui_behaviour.h"

namespace Korvath::Engine {

/// Limits on an object's size, and its standing in the parent's layout group.
class LayoutElement final : public UiBehaviour {
public:
    void Read(Field& data) override;

    /// The object then follows its anchors, as if the parent had no group.
    [[nodiscard]] bool IgnoreLayout() const { return _ignoreLayout; }
    void SetIgnoreLayout(bool ignore);
    [[nodiscard]] Vector2 MinSize() const { return _minSize; }
    [[nodiscard]] Vector2 MaxSize() const { return _maxSize; }
    /// Its share among the children that fill a row or column.
    [[nodiscard]] float Weight() const { return _weight; }

private:
    bool _ignoreLayout = false;
    Vector2 _minSize{0};
    Vector2 _maxSize{INFINITY};
    float _weight = 1;
};

/// Places the active children of its object, in their order.
class LayoutGroup : public UiBehaviour {
public:
    void Read(Field& data) override;

    [[nodiscard]] const Insets& Padding() const { return _padding; }

protected:
    friend class RectTransform;

    virtual void Arrange(Vector2 size) = 0;
    void GatherMembers();
    /// The lower left corner of a block of that size inside the padding.
    [[nodiscard]] Vector2 Align(Vector2 block, Vector2 size) const;

    Insets _padding;
    Alignment _alignment{{0, 1}};
    std::vector<RectTransform*> _members;
};

/// A row, from left to right, or a column, from top to bottom.
class LinearLayout : public LayoutGroup {
public:
    explicit LinearLayout(Axis direction);

    void Read(Field& data) override;

    [[nodiscard]] Axis Direction() const { return _direction; }
    [[nodiscard]] float Spacing() const { return _spacing; }
    /// It starts at the right or at the bottom.
    [[nodiscard]] bool IsReversed() const { return _isReversed; }

private:
    float MeasureContent(Axis axis, float width) override;
    void Arrange(Vector2 size) override;

    /// Heights depend on widths, so widths come first.
    void AssignLengths(Axis axis, float outerLength);
    void ShareLeftover(Axis axis, float leftover);
    [[nodiscard]] float Gaps() const;

    Axis _direction;
    float _spacing = 0;
    bool _isReversed = false;
    bool _spreads = false;
    std::vector<Vector2> _sizes;
};

class RowLayout final : public LinearLayout {
public:
    RowLayout() : LinearLayout(Axis::Horizontal) {}
};

class ColumnLayout final : public LinearLayout {
public:
    ColumnLayout() : LinearLayout(Axis::Vertical) {}
};

/// Equal cells, row by row; column by column when the number of rows is given.
class GridLayout final : public LayoutGroup {
public:
    void Read(Field& data) override;

private:
    float MeasureContent(Axis axis, float width) override;
    void Arrange(Vector2 size) override;

    /// Columns and rows.
    [[nodiscard]] Vector2 CellCounts(float width) const;

    Vector2 _cell{100};
    Vector2 _spacing{};
    int _columns = 0;
    int _rows = 0;
    bool _stretches = false;
};

}  // namespace Korvath::Engine
