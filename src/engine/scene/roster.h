#pragma once

#include <algorithm>

#include "engine/runtime.h"
#include "engine/scene/component.h"

namespace Korvath::Engine {

/// The base of components that others need to find without walking the scenes.
template <typename T>
class Rostered : public Component {
public:
    /// Those that are running, oldest first.
    [[nodiscard]] static const std::vector<T*>& Running() { return Members(); }

protected:
    void OnEnabled() override { Members().push_back(static_cast<T*>(this)); }
    void OnDisabled() override { std::erase(Members(), static_cast<T*>(this)); }

private:
    struct Roster : std::vector<T*> {};

    static std::vector<T*>& Members() { return Runtime::Current().Get<Roster>(); }
};

}  // namespace Korvath::Engine
