/*
 * Turns actions into subscribers, compares floats with a tolerance and subscribes to sources that
 * may be missing, where `Subscribe` throws and `Retain` does nothing.
 */
#include "bindings/reactive.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace Korvath::Bindings {
namespace {

/// The smallest float that this processor does not flush to zero.
float SmallestFloat() {
    // `volatile` forces a real load and comparison at run time, so that the processor's own
    // handling of denormals decides.
    const volatile float denormal = std::numeric_limits<float>::denorm_min();
    return denormal == 0 ? std::numeric_limits<float>::min() : denormal;
}

}  // namespace

std::shared_ptr<ISubscriber> Subscriber::FromAction(std::function<void()> action) {
    return action ? std::make_shared<AnonymousSubscriber>(std::move(action)) : nullptr;
}

bool Comparison::Float(float x, float y) {
    // The floor matters near zero: for 0 and 0 the relative tolerance is 0, and a difference of 0
    // is not less than that.
    static const float floor = 8 * SmallestFloat();
    // For 1000 and 1000.0005 the tolerance is about 0.001, so they are equal; 1000 and 1000.01 are
    // not.
    return std::abs(y - x) < std::max(1e-6f * std::max(std::abs(x), std::abs(y)), floor);
}

Subscription ReactiveExtensions::Subscribe(const std::shared_ptr<IReactive>& reactive, Subscriber subscriber) {
    if (!reactive) {
        throw ArgumentNullException("Value cannot be null.", "reactive");
    }
    return reactive->Subscribe(std::move(subscriber));
}

void ReactiveExtensions::Retain(Subscription& holder, const std::shared_ptr<IReactive>& reactive,
                                Subscriber subscriber) {
    if (reactive && subscriber.Target) {
        // The new subscription is made before the old one is replaced, so the old one stays if
        // subscribing throws.
        holder = reactive->Subscribe(std::move(subscriber));
    }
}

}  // namespace Korvath::Bindings
