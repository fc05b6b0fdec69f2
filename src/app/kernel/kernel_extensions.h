#pragma once

#include "app/kernel/kernel.h"

namespace Korvath::App {

/// The kernel's lookups as free functions.
namespace KernelExtensions {

/// The callback takes nothing, or the signal's value, and is first called at the next signal.
template <typename Signal, typename Callback>
Subscription Subscribe(const IKernel& kernel, Callback callback, bool throwIfNotFound = true) {
    return kernel.Subscribe<Signal>(std::move(callback), throwIfNotFound);
}

}  // namespace KernelExtensions

}  // namespace Korvath::App
