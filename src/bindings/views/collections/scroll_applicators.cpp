#include "bindings/views/collections/scroll_applicators.h"

#include <algorithm>

namespace Korvath::Bindings {

using Engine::Along;
using Engine::Axis;
using Engine::Vector2;

void ScrollingApplicator::Read(Engine::Field& data) {
    CollectionApplicator::Read(data);
    std::string sizeProperty;
    data.Require("sizeProperty", sizeProperty);
    _sizeProperty = sizeProperty;
}

Engine::ScrollView& ScrollingApplicator::Scroll() const {
    return *Engine::Ref(Owner().Get<Engine::ScrollView>());
}

void ScrollingApplicator::OnCreated() {
    // Content that was left to fill the viewport is pinned to the head, so that it grows toward the tail.
    auto& content = Scroll().Content();
    auto min = content.AnchorMin();
    auto max = content.AnchorMax();
    auto pivot = content.Pivot();
    if (const auto axis = _layout.Axis; Along(min, axis) != Along(max, axis)) {
        Along(min, axis) = Along(max, axis) = Along(pivot, axis) = _layout.FromFarEdge ? 1 : 0;
        content.SetAnchors(min, max);
        content.SetPivot(pivot);
    }
}

void ScrollingApplicator::OnBound() {
    Lifetime().Retain(Scroll().OnValueChanged.Subscribe([this](Vector2) { UpdateFrame(); }));
}

void ScrollingApplicator::OnRectResized() {
    if (IsRunning()) {
        UpdateFrame();
    }
}

void ScrollingApplicator::FocusAtIndex(int index, float alignment) {
    _pendingFocus = {index, alignment};
    // A list that is not running may still hold the collection of an earlier item; it applies when it is enabled.
    if (IsRunning()) {
        OnChanged();
    }
}

void ScrollingApplicator::Apply(const std::shared_ptr<ICollection>& collection) {
    _collection = collection;
    for (; !_frameItems.empty(); _frameItems.pop_front()) {
        Release(_frameItems.front());
    }
    Measure();
    if (ItemCount() == 0) {
        return;
    }

    const float contentLength = EndOf(ItemCount() - 1) + _layout.TailPadding;
    Scroll().Content().SetSize(_layout.Axis, contentLength);
    if (const auto focus = std::exchange(_pendingFocus, std::nullopt)) {
        ScrollTo(*focus, contentLength);
    }
    FillFrame();
    UpdateFrame();
}

void ScrollingApplicator::Measure() {
    _offsets.clear();
    _sizes.clear();
    float position = _layout.HeadPadding;
    for (int i = 0; _collection && i < _collection->Length(); ++i) {
        const auto item = _collection->GetItem(i);
        const auto size = item ? item->LookupProperty({_sizeProperty, PropertyType::Float}) : nullptr;
        _offsets.push_back(position);
        _sizes.push_back(GetValueOrDefault(size.get(), 0.0f));
        position = EndOf(i) + _layout.Spacing;
    }
}

void ScrollingApplicator::ScrollTo(Focus focus, float contentLength) {
    const float viewport = ViewportLength();
    if (contentLength > viewport) {
        const int index = std::clamp(focus.Index, 0, ItemCount() - 1);
        const float before = Engine::Maths::Clamp01(focus.Alignment) * (viewport - _sizes[index]);
        const float share = (_offsets[index] - before) / (contentLength - viewport);
        Scroll().SetNormalizedPosition(Vector2(_layout.FromFarEdge ? 1 - share : share));
    }
}

void ScrollingApplicator::FillFrame() {
    const float head = Scrolled();
    const float tail = head + ViewportLength();
    const int lastItem = ItemCount() - 1;
    int first = 0;
    while (first < lastItem && EndOf(first) <= head) {
        ++first;
    }
    int last = first;
    while (last < lastItem && EndOf(last) <= tail) {
        ++last;
    }
    ShowRange(first, last + 1);
}

void ScrollingApplicator::UpdateFrame() {
    if (_frameItems.empty()) {
        return;
    }
    const float head = Scrolled();
    const float tail = head + ViewportLength() + _layout.Spacing;
    int first = _frameStart;
    int last = FrameEnd() - 1;
    // Both ends grow before either shrinks, so that a jump does not take in all the items that it passes.
    while (last + 1 < ItemCount() && EndOf(last) < tail) {
        ++last;
    }
    while (first > 0 && _offsets[first] > head + _layout.Spacing) {
        --first;
    }
    while (last > first && _offsets[last] > tail) {
        --last;
    }
    while (first < last && EndOf(first) < head - _layout.Spacing) {
        ++first;
    }
    if (first != _frameStart || last + 1 != FrameEnd()) {
        ShowRange(first, last + 1);
    }
}

void ScrollingApplicator::ShowRange(int start, int end) {
    for (; !_frameItems.empty() && _frameStart < start; ++_frameStart) {
        Release(_frameItems.front());
        _frameItems.pop_front();
    }
    for (; !_frameItems.empty() && FrameEnd() > end; _frameItems.pop_back()) {
        Release(_frameItems.back());
    }
    if (_frameItems.empty()) {
        _frameStart = start;
    }
    for (; _frameStart > start; --_frameStart) {
        _frameItems.push_front(RetainItem(_frameStart - 1));
    }
    while (FrameEnd() < end) {
        _frameItems.push_back(RetainItem(FrameEnd()));
    }
    OnFrameChanged(_frameItems, start, _offsets[start]);
}

ItemView ScrollingApplicator::RetainItem(int index) {
    auto item = View().Retain(*_collection, index);
    if (item) {
        Place(item->Transform(), _offsets[index]);
    }
    return item;
}

float ScrollingApplicator::ViewportLength() const {
    return Along(Scroll().Viewport().Size(), _layout.Axis);
}

float ScrollingApplicator::Scrolled() const {
    const auto content = Scroll().Content().Frame();
    return _layout.FromFarEdge ? Along(content.Max(), _layout.Axis) - ViewportLength()
                               : -Along(content.Min, _layout.Axis);
}

void ScrollCollectionApplicator::OnCreated() {
    auto& content = Scroll().Content().Owner();
    const auto* group = content.Get<Engine::LinearLayout>();
    if (!group) {
        throw InvalidOperationException(
            "No horizontal or vertical layout group was found on the scroll view's content");
    }
    const bool isColumn = group->Direction() == Axis::Vertical;
    const auto& padding = group->Padding();
    _layout = {group->Direction(), group->Spacing(), isColumn ? padding.Top : padding.Left,
               isColumn ? padding.Bottom : padding.Right, isColumn != group->IsReversed()};
    if (group->IsReversed()) {
        std::swap(_layout.HeadPadding, _layout.TailPadding);
    }
    ScrollingApplicator::OnCreated();

    _startFiller = Engine::SceneObject::Create("StartFiller", &content).Add<Engine::LayoutElement>();
    _startFiller->SetIgnoreLayout(true);
}

void ScrollCollectionApplicator::OnFrameChanged(const std::deque<ItemView>& items, int firstIndex, float offset) {
    _startFiller->SetIgnoreLayout(firstIndex == 0);
    _startFiller->Transform().SetSize(_layout.Axis,
                                      firstIndex == 0 ? 0 : offset - _layout.HeadPadding - _layout.Spacing);
    int siblingIndex = 0;
    _startFiller->Owner().SetSiblingIndex(siblingIndex);
    for (const auto& item : items) {
        if (item) {
            item->Transform().SetSiblingIndex(++siblingIndex);
        }
    }
}

void ScrollLayoutCollectionApplicator::Read(Engine::Field& data) {
    ScrollingApplicator::Read(data);
    data.Read("axis", _layout.Axis);
    data.Read("spacing", _layout.Spacing);
    data.Read("headPadding", _layout.HeadPadding);
    data.Read("tailPadding", _layout.TailPadding);
    data.Read("fromFarEdge", _layout.FromFarEdge);
    data.Read("anchorMin", _anchorMin);
    data.Read("anchorMax", _anchorMax);
    data.Read("pivot", _pivot);
}

void ScrollLayoutCollectionApplicator::Place(Engine::SceneObject& item, float offset) {
    auto& rect = Engine::RectTransform::Of(item);
    rect.SetAnchors(_anchorMin.value_or(rect.AnchorMin()), _anchorMax.value_or(rect.AnchorMax()));
    rect.SetPivot(_pivot.value_or(rect.Pivot()));
    Vector2 position{};
    Along(position, _layout.Axis) = _layout.FromFarEdge ? -offset : offset;
    rect.SetAnchoredPosition(position);
}

void ScrollCollectionFocusApplicator::Read(Engine::Field& data) {
    IntegerApplicator::Read(data);
    data.Read("focusAlignment", _focusAlignment);
}

}  // namespace Korvath::Bindings
