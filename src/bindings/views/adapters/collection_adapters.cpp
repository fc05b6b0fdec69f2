/*
 * Shows a bound collection reversed, cut to a window or filtered, without copying its items: an
 * index is turned into an index of the source, whose own item is returned. The window's length and
 * the filter's list of indices are computed in `CheckSourceChanges`, which `OnChanged` runs before
 * it notifies, so subscribers find them up to date. Between notifications they stay as last
 * computed.
 */
#include <algorithm>

#include "bindings/array_slice.h"
#include "bindings/views/adapters/adapter.h"
#include "bindings/views/registration.h"

namespace Korvath::Bindings {
namespace {

class CollectionInverseAdapter final : public CollectionAdapter {
    // Nothing is stored that could be compared, so every notification of the source is passed on.
    bool CheckSourceChanges(const ICollection*) override { return true; }
    int GetLength(const ICollection& source) const override { return source.Length(); }
    std::shared_ptr<IViewModel> GetSourceItem(const ICollection& source, int index) const override {
        // Of 5 items, index 0 gives item 4 and index 4 gives item 0.
        return source.GetItem(source.Length() - 1 - index);
    }
};

class CollectionRangeAdapter final : public CollectionAdapter {
    void ReadFields(Engine::Field& data) override {
        CollectionAdapter::ReadFields(data);
        data.Read("offset", _offset);
        data.Read("length", _length);
        // `std::clamp` below needs its upper bound, `_length`, to be no less than 0.
        if (_offset < 0 || _length < 0) {
            data.Fail("the range must not be negative");
        }
    }

    /// Always a change: a window of the same length may show other items.
    bool CheckSourceChanges(const ICollection* source) override {
        // With offset 8 and length 5, a source of 10 items leaves 2, and one of 6 items gives -2,
        // which is raised to 0.
        _currentLength = source ? std::clamp(source->Length() - _offset, 0, _length) : 0;
        return true;
    }

    int GetLength(const ICollection&) const override { return _currentLength; }
    std::shared_ptr<IViewModel> GetSourceItem(const ICollection& source, int index) const override {
        // The source may have items past the window, so the index is checked against the window's
        // length, not the source's.
        return index >= 0 && index < _currentLength ? source.GetItem(_offset + index) : nullptr;
    }

    int _offset = 0;
    int _length = 0;
    int _currentLength = 0;
};

/// It filters when the collection notifies, not when an item is edited.
class CollectionFilter final : public CollectionAdapter {
    struct ItemCondition {
        KeyPattern Key;
        Condition Test;

        void Read(Engine::Field& data) {
            const auto text = ConditionText::Parse(data, data.AsText());
            Key = text.Types;
            Key.Parse(data, text.Path);
            Test = text.Test;
        }

        [[nodiscard]] bool IsMetBy(const IViewModel& item) const {
            const auto found = Key.LookupIn(item);
            // An item that lacks the property fails the condition, whatever the test is.
            return found.Property && Test.Match(found.Property.get(), found.Type);
        }
    };

    void ReadFields(Engine::Field& data) override {
        CollectionAdapter::ReadFields(data);
        data.Read("rule", _rule);
        data.Read("conditions", _conditions);
    }

    bool CheckSourceChanges(const ICollection* source) override {
        // Taken before the list is cleared, because the result below needs it.
        const bool hadItems = !_indirection.empty();
        _indirection.clear();
        for (int i = 0; source && i < source->Length(); ++i) {
            const auto item = source->GetItem(i);
            if (item &&
                Satisfies(_rule, _conditions, [&](const auto& condition) { return condition.IsMetBy(*item); })) {
                // If items 1 and 3 of 5 pass, the list is [1, 3], and index 1 of the result is
                // item 3 of the source.
                _indirection.push_back(i);
            }
        }
        // A bound source counts as changed even if the same indices pass, since other items may
        // now stand there. Unbound, it is a change only if there were entries to lose.
        return source || hadItems;
    }

    int GetLength(const ICollection&) const override { return static_cast<int>(_indirection.size()); }
    std::shared_ptr<IViewModel> GetSourceItem(const ICollection& source, int index) const override {
        return source.GetItem(ElementAt(_indirection, index));
    }

    ConditionsRule _rule = ConditionsRule::AllTrue;
    std::vector<ItemCondition> _conditions;
    std::vector<int> _indirection;
};

}  // namespace

void Detail::RegisterCollectionAdapters() {
    auto& types = Engine::Types();
    types.Add<CollectionInverseAdapter>("CollectionInverseAdapter");
    types.Add<CollectionRangeAdapter>("CollectionRangeAdapter");
    types.Add<CollectionFilter>("CollectionFilter");
}

}  // namespace Korvath::Bindings
