/*
 * Gives each distinct address a dense index in order of first request, so that an index can be
 * turned back into its address by position.
 */
#include "app/battle/views/view_loader.h"

namespace Korvath::App {

int ViewAddresses::MakeCommand(const std::string& view) {
    const auto [entry, isNew] = _addressMap.try_emplace(view, static_cast<int>(_addresses.size()));
    if (isNew) {
        _addresses.push_back(view);
    }
    return entry->second;
}

const std::string& ViewAddresses::AddressAt(int index) const {
    if (index < 0 || index >= std::ssize(_addresses)) {
        throw ArgumentOutOfRangeException("addressIndex");
    }
    return _addresses[index];
}

}  // namespace Korvath::App
