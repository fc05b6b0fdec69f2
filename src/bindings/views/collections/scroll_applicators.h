#pragma once

#include <deque>
#include <optional>

#include "bindings/views/collections/collection_applicators.h"
#include "engine/ui/layout/layout_groups.h"
#include "engine/ui/widgets/scroll_view.h"

namespace Korvath::Bindings {

class IFocusableCollectionApplicator {
public:
    virtual ~IFocusableCollectionApplicator() = default;
    /// Scrolls to an item, now or once there are any. `alignment` runs from 0, the head of the viewport, to 1.
    virtual void FocusAtIndex(int index, float alignment) = 0;
};

/// A list in the scroll view of its object, with item objects only for the frame: the items that are in view.
/// Each item states its extent in the float property "sizeProperty"; the objects are not measured.
class ScrollingApplicator : public CollectionApplicator, public IFocusableCollectionApplicator {
public:
    void Read(Engine::Field& data) override;
    void FocusAtIndex(int index, float alignment) final;
    void OnRectResized() final;

protected:
    struct Layout {
        Engine::Axis Axis = Engine::Axis::Horizontal;
        float Spacing = 0;
        float HeadPadding = 0;
        float TailPadding = 0;
        /// The list starts at the top or the right, not at the bottom or the left.
        bool FromFarEdge = false;
    };

    /// An item has come into view, `offset` from the head of the content.
    virtual void Place(Engine::SceneObject&, float /*offset*/) {}
    /// The frame has other items now, the first of them `offset` from the head.
    virtual void OnFrameChanged(const std::deque<ItemView>&, int /*firstIndex*/, float /*offset*/) {}

    void OnCreated() override;
    [[nodiscard]] Engine::ScrollView& Scroll() const;

    Layout _layout;

private:
    struct Focus {
        int Index;
        float Alignment;
    };

    void OnBound() final;
    void Apply(const std::shared_ptr<ICollection>& collection) final;
    void Measure();
    void ScrollTo(Focus focus, float contentLength);
    void FillFrame();
    void UpdateFrame();
    void ShowRange(int start, int end);
    [[nodiscard]] ItemView RetainItem(int index);

    [[nodiscard]] int ItemCount() const { return static_cast<int>(_sizes.size()); }
    [[nodiscard]] int FrameEnd() const { return _frameStart + static_cast<int>(_frameItems.size()); }
    [[nodiscard]] float EndOf(int index) const { return _offsets[index] + _sizes[index]; }
    [[nodiscard]] float ViewportLength() const;
    /// How far the head of the content has left the viewport.
    [[nodiscard]] float Scrolled() const;

    NameId _sizeProperty;
    std::shared_ptr<ICollection> _collection;
    std::vector<float> _offsets;
    std::vector<float> _sizes;
    /// An item that its view does not show keeps an empty slot.
    std::deque<ItemView> _frameItems;
    int _frameStart = 0;
    std::optional<Focus> _pendingFocus;
};

/// Leaves the placing to the row or column on the content, in which one filler stands for all items before the frame.
class ScrollCollectionApplicator final : public ScrollingApplicator {
    void OnCreated() override;
    void OnFrameChanged(const std::deque<ItemView>& items, int firstIndex, float offset) override;

    Engine::Ref<Engine::LayoutElement> _startFiller;
};

/// Places the item objects itself, by their anchored position.
class ScrollLayoutCollectionApplicator final : public ScrollingApplicator {
public:
    void Read(Engine::Field& data) override;

private:
    void Place(Engine::SceneObject& item, float offset) override;

    // Given to every item object, when they are authored.
    std::optional<Engine::Vector2> _anchorMin;
    std::optional<Engine::Vector2> _anchorMax;
    std::optional<Engine::Vector2> _pivot;
};

/// Scrolls the list on its object to the item whose index it is bound to.
class ScrollCollectionFocusApplicator final : public IntegerApplicator {
public:
    void Read(Engine::Field& data) override;

private:
    void OnCreated() override { _collectionApplicator = Owner().Get<IFocusableCollectionApplicator>(); }
    void Apply(int index) override { _collectionApplicator->FocusAtIndex(index, _focusAlignment); }

    float _focusAlignment = 0;
    Engine::Ref<IFocusableCollectionApplicator> _collectionApplicator;
};

}  // namespace Korvath::Bindings
