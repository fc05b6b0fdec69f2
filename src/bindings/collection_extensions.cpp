/*
 * Defers the emptying of a collection to the release of a lifetime.
 */
#include "bindings/collection_extensions.h"

namespace Korvath::Bindings {

IMutableCollection& CollectionExtensions::ClearWith(const CollectionProperty& collection, ILifetime& lifetime,
                                                    bool notify) {
    // Checked now, because the callback would otherwise meet the missing collection only on
    // release.
    if (!collection) {
        throw MissingObjectException("There is no collection to clear.");
    }
    lifetime.Retain([collection, notify] {
        Clear(*collection);
        if (notify) {
            collection->Notify();
        }
    });
    return *collection;
}

}  // namespace Korvath::Bindings
