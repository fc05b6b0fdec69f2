/*
 * Decides where a forwarding context sends its calls, and looks up tasks for the contexts that
 * list them. A child answers through its parent until it is detached, and the null context throws
 * instead of answering.
 */
#include "backend/model/events/operation_context.h"

#include <algorithm>

#include "platform/immortal.h"

namespace Korvath::Backend {
namespace {

[[noreturn]] void ThrowNoOperation() {
    throw InvalidOperationException("No operation");
}

}  // namespace

bool IKnownTasksBoundContext::IsKnown(const TaskId& id) const {
    // One span serves both the search and its end, because iterators taken from two separate calls
    // need not belong together.
    const auto known = KnownTaskIds();
    return std::ranges::find(known, id) != known.end();
}

IOperationContext& ChildOperationContext::Delegate() const {
    if (!_parent) {
        throw OrvaneException("Child context has been detached from parent");
    }
    return *_parent;
}

NullOperationContext& NullOperationContext::Instance() {
    static Immortal<NullOperationContext> instance;
    return *instance;
}

const ReadonlyBundle& NullOperationContext::Attributes() const {
    ThrowNoOperation();
}

IMutableBundle& NullOperationContext::MutableAttributes() const {
    ThrowNoOperation();
}

IOperationContext& NullOperationContext::Delegate() const {
    ThrowNoOperation();
}

}  // namespace Korvath::Backend
