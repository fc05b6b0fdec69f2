#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace Korvath::Engine {

/// A first-in, first-out queue whose writers never wait. Readers take turns, which is what lets them free its nodes.
template <typename T>
class ConcurrentQueue {
public:
    ConcurrentQueue() = default;
    ~ConcurrentQueue() {
        while (_head) {
            delete std::exchange(_head, _head->Next.load());
        }
    }

    void Enqueue(T item) {
        auto* node = new Node{std::move(item)};
        _tail.exchange(node)->Next = node;
        ++_count;
    }

    /// Nothing when it is empty, or while the oldest item is still being written.
    std::optional<T> TryDequeue() {
        const std::lock_guard lock(_readers);
        auto* next = _head->Next.load();
        if (!next) {
            return std::nullopt;
        }
        delete std::exchange(_head, next);
        --_count;
        return std::exchange(next->Value, std::nullopt);
    }

    [[nodiscard]] int Count() const { return std::max(_count.load(), 0); }

    /// Oldest first.
    [[nodiscard]] std::vector<T> ToVector() const {
        const std::lock_guard lock(_readers);
        std::vector<T> items;
        for (const auto* node = _head->Next.load(); node; node = node->Next) {
            items.push_back(*node->Value);
        }
        return items;
    }

    void CopyTo(std::span<T> target, std::size_t start) const {
        const auto items = ToVector();
        if (start > target.size() || items.size() > target.size() - start) {
            throw ArgumentException("The queue does not fit into the array.", "target");
        }
        std::ranges::copy(items, target.subspan(start).begin());
    }

private:
    struct Node {
        std::optional<T> Value;
        std::atomic<Node*> Next = nullptr;
    };

    mutable std::mutex _readers;
    /// An empty node before the oldest item.
    Node* _head = new Node;
    std::atomic<Node*> _tail = _head;
    std::atomic<int> _count = 0;
};

}  // namespace Korvath::Engine
