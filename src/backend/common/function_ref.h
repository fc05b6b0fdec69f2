#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace Korvath::Backend {

template <typename Signature>
class FunctionRef;

/// A callable that the caller keeps alive for as long as the call that it is passed to: passing one copies nothing and
/// allocates nothing, where a `std::function` would copy a lambda that captures more than two references.
template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
public:
    template <typename Function>
        requires(!std::same_as<std::remove_cvref_t<Function>, FunctionRef> &&
                 std::is_invocable_r_v<Result, Function&, Args...>)
    FunctionRef(Function&& function) noexcept
        : _target(const_cast<void*>(static_cast<const void*>(std::addressof(function)))),
          _call([](void* target, Args... args) -> Result {
              return std::invoke(*static_cast<std::remove_reference_t<Function>*>(target), std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return _call(_target, std::forward<Args>(args)...); }

private:
    void* _target;
    Result (*_call)(void*, Args...);
};

}  // namespace Korvath::Backend
