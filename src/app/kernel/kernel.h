#pragma once

#include <optional>
#include <vector>

#include "bindings/lifetime.h"
#include "platform/cancellation.h"
#include "platform/task.h"

namespace Korvath::App {

class IKernel;

/// A service held by the kernel. One that is looked up declares a `TypeName`.
class IStorey {
public:
    virtual ~IStorey() = default;

    virtual Task<> Mount(IKernel& kernel, CancellationToken token) = 0;
    /// Also called when the mount failed or has not finished.
    virtual void Unmount() = 0;
};

/// A storey that owns a value which others find by its type.
template <typename T>
class IPropertyOwner {
public:
    /// Null while the value is absent. The argument only tells one storey's several properties apart.
    [[nodiscard]] virtual T* GetProperty(std::type_identity<T>) = 0;

protected:
    ~IPropertyOwner() = default;
};

/// A storey that signals changes of one kind.
template <typename Signal>
class ISignalDispatcher {
public:
    virtual Subscription Subscribe(std::type_identity<Signal>, std::function<void()> callback) = 0;

protected:
    ~ISignalDispatcher() = default;
};

template <typename T>
class IReactivePropertyOwner : public IPropertyOwner<T>, public ISignalDispatcher<T> {
protected:
    ~IReactivePropertyOwner() = default;
};

/// What the kernel's errors call a type. Specialise it for one that cannot declare a `TypeName`.
template <typename T>
inline constexpr std::string_view KernelName = T::TypeName;

/// The stack of the application's services. Storeys are found from its bottom, properties and signals from its top.
/// Main thread only.
class IKernel {
public:
    virtual ~IKernel() = default;

    /// Bottom first.
    [[nodiscard]] virtual const std::vector<std::shared_ptr<IStorey>>& Storeys() const = 0;

    /// Puts the storey on the stack and mounts it, once no other push is running. A storey whose mount fails stays.
    /// With a cancelled token or a disposed kernel, it completes without having done anything.
    virtual Task<> Push(std::shared_ptr<IStorey> storey, CancellationToken token) = 0;

    /// Disposing the scope unmounts, top first, whatever has been pushed since.
    [[nodiscard]] virtual std::shared_ptr<IDisposable> GrabScope() = 0;
    IKernel& GrabScope(Bindings::ILifetime& lifetime) {
        lifetime.Retain(GrabScope());
        return *this;
    }

    template <typename T>
    [[nodiscard]] T* TryLocate() const {
        return First<T>(Storeys().begin(), Storeys().end());
    }

    template <typename T>
    [[nodiscard]] T& Locate() const {
        return *OrFail(TryLocate<T>(), "Storey of type", KernelName<T>);
    }

    /// Nothing when no storey owns such a property; null when one does, and it is absent.
    template <typename T>
    [[nodiscard]] std::optional<T*> TryResolveProperty() const {
        auto* owner = FromTop<IPropertyOwner<T>>();
        return owner ? std::optional(owner->GetProperty({})) : std::nullopt;
    }

    /// Null in both of those cases.
    template <typename T>
    [[nodiscard]] T* FindProperty() const {
        return TryResolveProperty<T>().value_or(nullptr);
    }

    /// Throws when there is no owner. The property itself may be absent.
    template <typename T>
    [[nodiscard]] T* RequireProperty() const {
        return OrFail(FromTop<IPropertyOwner<T>>(), "Property of type", KernelName<T>)->GetProperty({});
    }

    /// The callback takes nothing, or the property, and is first called at the next signal.
    template <typename Signal, typename Callback>
    Subscription Subscribe(Callback callback, bool throwIfNotFound = true) const {
        constexpr bool takesValue = std::is_invocable_v<Callback, Signal&>;
        auto* source =
            FromTop<std::conditional_t<takesValue, IReactivePropertyOwner<Signal>, ISignalDispatcher<Signal>>>();
        if (!source && !throwIfNotFound) {
            return {};
        }
        OrFail(source, "Dispatcher for signal of type", KernelName<Signal>);
        if constexpr (takesValue) {
            return source->Subscribe({}, [source, callback]() mutable { callback(*source->GetProperty({})); });
        } else {
            return source->Subscribe({}, std::move(callback));
        }
    }

private:
    template <typename T, typename Iterator>
    static T* First(Iterator storey, Iterator end) {
        for (; storey != end; ++storey) {
            if (auto* found = dynamic_cast<T*>(storey->get())) {
                return found;
            }
        }
        return nullptr;
    }

    template <typename T>
    [[nodiscard]] T* FromTop() const {
        return First<T>(Storeys().rbegin(), Storeys().rend());
    }

    template <typename T>
    static T* OrFail(T* found, std::string_view what, std::string_view name) {
        if (!found) {
            ThrowNotFound(what, name);
        }
        return found;
    }

    [[noreturn]] static void ThrowNotFound(std::string_view what, std::string_view name);
};

/// It must be owned by a `shared_ptr`. Failed unmounts stop nothing, and end in one `AggregateException`.
class Kernel final : public IKernel, public IDisposable, public std::enable_shared_from_this<Kernel> {
public:
    using IKernel::GrabScope;

    [[nodiscard]] const std::vector<std::shared_ptr<IStorey>>& Storeys() const override { return _storeys; }
    Task<> Push(std::shared_ptr<IStorey> storey, CancellationToken token) override;
    [[nodiscard]] std::shared_ptr<IDisposable> GrabScope() override;
    void Dispose() override;

private:
    void Unwind(std::size_t position);

    std::vector<std::shared_ptr<IStorey>> _storeys;
    bool _isBusy = false;
    bool _isDisposed = false;
};

/// Lets a task that nobody waits for run on until the engine stops, and logs its failure:
/// `Forget(screens.ShowDefault())`. It is for the tasks that services hand out. A coroutine of an object that may go
/// needs that object's `TaskOwner`.
void Forget(Task<> task);

}  // namespace Korvath::App
