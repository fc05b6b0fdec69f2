#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "bindings/scripting/node_converter.h"
#include "platform/cancellation.h"
#include "platform/task_owner.h"

namespace Korvath::Bindings::Scripting {

class Evaluator;

/// The failure of a script. Its text ends with the evaluation stack.
KORVATH_EXCEPTION(EvaluationException, Exception);

/// A getter or a setter. It evaluates the arguments itself, if it wants them.
using ActionDelegate = Node (*)(Evaluator& evaluator, const Arguments& tail, void* userData);
using DisposeDelegate = void (*)(void* userData);
using HostFunction = std::function<Node(Evaluator& evaluator, const Arguments& tail)>;

/// What a name means.
struct Definition {
    void* UserData = nullptr;
    ActionDelegate OnGet = nullptr;
    /// Null for a readonly name.
    ActionDelegate OnSet = nullptr;
    /// Called when the definition's frame is popped.
    DisposeDelegate OnDispose = nullptr;
    /// The getter runs in its caller's frame, so what it defines outlives the call.
    bool OverlapStackFrame = false;

    Node Get(Evaluator& evaluator, const Arguments& tail) const { return OnGet(evaluator, tail, UserData); }
    /// Nothing for a readonly name.
    std::optional<Node> TrySet(Evaluator& evaluator, const Arguments& tail) const {
        return OnSet ? std::optional(OnSet(evaluator, tail, UserData)) : std::nullopt;
    }
    void Dispose() const {
        if (OnDispose) {
            OnDispose(UserData);
        }
    }
};

enum class CoreModules : int {
    None = 0,
    Base = 1,
    Comparison = 2,
    Conversion = 4,
    Logic = 8,
    Branching = 16,
    Loops = 32,
    Math = 64,
    Async = 128,
    Reactive = 256,
    All = -1,
};

constexpr CoreModules operator|(CoreModules left, CoreModules right) {
    return CoreModules(static_cast<int>(left) | static_cast<int>(right));
}
constexpr CoreModules operator&(CoreModules left, CoreModules right) {
    return CoreModules(static_cast<int>(left) & static_cast<int>(right));
}
constexpr CoreModules operator~(CoreModules modules) {
    return CoreModules(~static_cast<int>(modules));
}

struct EvaluationSettings {
    CoreModules ExposedCoreModules = CoreModules::None;
    /// An unknown atom without arguments is the string of its name instead of a failure.
    bool EvaluateUnboundAtomAsString = false;

    static const EvaluationSettings Default;
    static const EvaluationSettings DefaultEmpty;
};

inline constexpr EvaluationSettings EvaluationSettings::Default{CoreModules::All, true};
inline constexpr EvaluationSettings EvaluationSettings::DefaultEmpty{CoreModules::None, true};

/// Runs scripts on a stack of frames. Every call opens a frame, and a name means its innermost definition.
/// See host_definitions.h for typed functions and variables.
class Evaluator {
public:
    static constexpr float FloatPrecision = Scripting::FloatPrecision;

    explicit Evaluator(EvaluationSettings settings = EvaluationSettings::Default);
    [[nodiscard]] static std::unique_ptr<Evaluator> Create(EvaluationSettings settings);
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
    /// Pops whatever frames are left, and logs what fails.
    ~Evaluator();

    // These add to the innermost frame. A later definition hides an earlier one.
    void Define(NameId id, HostFunction function);
    void Define(NameId id, ActionDelegate function, void* userData);
    void AddDefinition(NameId id, const Definition& definition);

    [[nodiscard]] std::optional<Definition> TryGetDefinition(NameId id) const;
    [[nodiscard]] Definition GetDefinition(NameId id) const;

    /// Calls an atom. Any other node is its own value.
    Node Evaluate(const Node& node) { return node.Type == NodeType::Atom ? Call(node) : node; }
    /// Evaluates and converts.
    template <ScriptValue T>
    [[nodiscard]] T Evaluate(const Node& node) {
        return node.Type == NodeType::Atom ? Convert<T>(Call(node)) : Convert<T>(node);
    }

    /// For the caller to throw: `message`, then the frames around the current one.
    [[nodiscard]] EvaluationException MakeException(std::string_view message,
                                                    std::exception_ptr innerException = nullptr) const;

    void PushFrame(NameId id) { _stack.push_back({id, static_cast<int>(_definitions.size())}); }
    /// Disposes the frame's definitions, newest first, all of them even if one fails.
    void PopFrame();

    /// Pops the global frame and cancels the delays. A second call fails, since no frame is left.
    void Dispose();

    [[nodiscard]] Korvath::CancellationToken CancellationToken() const { return _cancellation.Token(); }
    /// Owns the delayed runs.
    [[nodiscard]] TaskOwner& Tasks() { return _tasks; }

    const EvaluationSettings Settings;

private:
    static constexpr int Undefined = -1;

    struct StackFrame {
        NameId Id;
        int FirstDefinition;
    };

    struct Entry {
        Definition Meaning;
        NameId Id;
        /// The entry that this one hides.
        int Hidden;
    };

    Node Call(const Node& atom);
    [[nodiscard]] Node EvaluateUnbound(const Node& atom) const;
    [[nodiscard]] const Definition* Find(NameId id) const;
    void PopFrameWithDefinitions();

    std::vector<StackFrame> _stack;
    /// The definitions of all frames, oldest first.
    std::vector<Entry> _definitions;
    /// By name id, the visible entry: a lookup costs the same at any depth.
    std::vector<int> _visible;
    int _depth = 0;
    CancellationTokenSource _cancellation;
    TaskOwner _tasks;
};

/// Checks for built-ins and host functions. Each throws an `EvaluationException`.
inline namespace ExpectationsExtensions {

void ExpectArgsCount(const Evaluator& evaluator, int expected, int actual);
void ExpectArgsCount(const Evaluator& evaluator, int expectedMin, int expectedMax, int actual);
void ExpectMinArgsCount(const Evaluator& evaluator, int expectedMin, int actual);
void ExpectNodeType(const Evaluator& evaluator, NodeType expectedType, const Node& node);
/// `max` is excluded.
void ExpectRange(const Evaluator& evaluator, int min, int max, int index);

}  // namespace ExpectationsExtensions
}  // namespace Korvath::Bindings::Scripting
