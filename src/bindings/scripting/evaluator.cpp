/*
 * Evaluates atoms as calls on a stack of frames. The definitions of all frames lie in one vector,
 * and a frame records only where its own begin. `_visible` gives the newest entry for a name, and
 * each entry remembers the one it hides, so popping a frame restores the earlier meanings. `Call`
 * finds the definition, opens a frame unless the definition overlaps its caller's, runs the getter
 * and pops the frame on success and failure alike. Script failures carry the stack as text, built
 * by `MakeException`.
 */
#include "bindings/scripting/evaluator.h"

#include <fmt/core.h>

#include "bindings/scripting/built_ins.h"
#include "platform/unhandled.h"

namespace Korvath::Bindings::Scripting {
namespace {

constexpr std::string_view CleanupFailure = "Frame definitions cleanup exception";
/// Deeper than the scripts of the game nest, so that an evaluation allocates no frames once the evaluator is made.
constexpr int ReservedFrames = 16;

/// Out of line, to keep the checks that pass cheap.
template <typename... Args>
[[noreturn, gnu::noinline]] void Fail(const Evaluator& evaluator, fmt::format_string<Args&...> text, Args... args) {
    throw evaluator.MakeException(fmt::format(text, args...));
}

}  // namespace

Evaluator::Evaluator(EvaluationSettings settings) : Settings(settings) {
    _stack.reserve(ReservedFrames);
    // The global frame must exist before the built-ins are exposed, as `AddDefinition` throws on
    // an empty stack.
    PushFrame("global");
    EvaluationCore::Expose(*this);
}

std::unique_ptr<Evaluator> Evaluator::Create(EvaluationSettings settings) {
    return std::make_unique<Evaluator>(settings);
}

Evaluator::~Evaluator() {
    // A frame leaves the stack before its disposers run, so every round shortens the stack even
    // when one fails, and the loop ends. The guard keeps exceptions from leaving the destructor.
    while (!_stack.empty()) {
        RunGuarded([this] { Dispose(); });
    }
}

void Evaluator::Define(NameId id, HostFunction function) {
    // The pointer owns the function until `AddDefinition` has succeeded. If that throws, the
    // function is freed here; afterwards `OnDispose` frees it when its frame is popped.
    auto owned = std::make_unique<HostFunction>(std::move(function));
    AddDefinition(id, {
                          .UserData = owned.get(),
                          .OnGet = [](Evaluator& evaluator, const Arguments& tail,
                                      void* self) { return (*static_cast<HostFunction*>(self))(evaluator, tail); },
                          .OnDispose = [](void* self) { delete static_cast<HostFunction*>(self); },
                      });
    (void)owned.release();
}

// No disposer is set, so `userData` stays the caller's and must live as long as the definition can
// be called.
void Evaluator::Define(NameId id, ActionDelegate function, void* userData) {
    AddDefinition(id, {.UserData = userData, .OnGet = function});
}

void Evaluator::AddDefinition(NameId id, const Definition& definition) {
    if (_stack.empty()) {
        throw ObjectDisposedException("The evaluator has been disposed.");
    }
    // The table grows to fit the id, and ids skipped on the way are marked as undefined.
    if (id.Id() >= std::ssize(_visible)) {
        _visible.resize(id.Id() + 1, Undefined);
    }
    // The hidden index must be read before the next line overwrites it. If x is visible at 3 and
    // the new entry lands at 7, the entry keeps 3 and x now points to 7; popping the entry puts 3
    // back.
    _definitions.push_back({definition, id, _visible[id.Id()]});
    _visible[id.Id()] = static_cast<int>(_definitions.size()) - 1;
}

// The pointer leads into `_definitions` and holds only until that vector changes. The public
// lookups return copies for that reason.
const Definition* Evaluator::Find(NameId id) const {
    const int index = id.Id() < std::ssize(_visible) ? _visible[id.Id()] : Undefined;
    return index == Undefined ? nullptr : &_definitions[index].Meaning;
}

std::optional<Definition> Evaluator::TryGetDefinition(NameId id) const {
    const auto* definition = Find(id);
    return definition ? std::optional(*definition) : std::nullopt;
}

Definition Evaluator::GetDefinition(NameId id) const {
    const auto* definition = Find(id);
    if (!definition) {
        Fail(*this, "Variable '{}' not found", id.Text());
    }
    return *definition;
}

Node Evaluator::Call(const Node& atom) {
    const auto* definition = Find(atom.Value.Name);
    if (!definition || !definition->OnGet) {
        return EvaluateUnbound(atom);
    }
    // Checked before anything is changed, so there is nothing to undo. Calls that open no frame
    // count too, which the size of the stack would miss.
    if (_depth == MaxDepth) {
        Fail(*this, "Evaluation is nested deeper than {} levels", MaxDepth);
    }

    ++_depth;
    const ScopeExit leave([this] { --_depth; });
    // Read before the getter runs: it may add definitions and move the vector, after which
    // `definition` must not be used.
    const bool hasFrame = !definition->OverlapStackFrame;
    if (hasFrame) {
        PushFrame(atom.Value.Name);
    }
    // Called by hand on each path rather than from a destructor, because `PopFrame` throws when a
    // disposer fails, and that must not happen during unwinding.
    const auto popFrame = [&] {
        if (hasFrame) {
            PopFrame();
        }
    };
    auto result = [&] {
        try {
            return definition->Get(*this, atom.Tail);
        } catch (const ConversionException& error) {
            // The text is built while the frame is still on the stack. `MakeException` leaves out
            // the innermost frame, so popping first would drop the caller's name from the message.
            auto failure = MakeException(error.what());
            popFrame();
            throw failure;
        } catch (...) {
            popFrame();
            throw;
        }
    }();
    // Outside the try block, so a cleanup failure is not caught above and no second pop follows.
    popFrame();
    return result;
}

Node Evaluator::EvaluateUnbound(const Node& atom) const {
    // Only a bare atom can stand for its own name: with the setting on, `foo` gives the string
    // "foo", but `foo` with arguments still fails.
    if (!Settings.EvaluateUnboundAtomAsString || atom.Tail.Length() > 0) {
        Fail(*this, "Evaluation of undefined atom '{}'", atom.Text());
    }
    return {NodeType::String, {.String = atom.Value.String}, {}};
}

EvaluationException Evaluator::MakeException(std::string_view message, std::exception_ptr innerException) const {
    auto text = fmt::format("{}\nEvaluation stack: [", message);
    // Stops before the innermost frame: with global, let and set on the stack, the text ends in
    // `[:global:let]`. The signed size makes the limit -1 for an empty stack, so the loop does not
    // run.
    for (int i = 0; i < std::ssize(_stack) - 1; ++i) {
        text += ':';
        text += _stack[i].Id.Text();
    }
    return EvaluationException(text + ']', std::move(innerException));
}

void Evaluator::PopFrame() {
    // For an empty stack `first` is -1, which never equals the number of definitions, so the
    // slower path is taken and reports the error. A frame that defined nothing is simply dropped.
    const int first = _stack.empty() ? Undefined : _stack.back().FirstDefinition;
    if (first == std::ssize(_definitions)) {
        _stack.pop_back();
    } else {
        PopFrameWithDefinitions();
    }
}

void Evaluator::PopFrameWithDefinitions() {
    if (_stack.empty()) {
        throw MakeException(CleanupFailure, std::make_exception_ptr(InvalidOperationException("No frame is left.")));
    }
    const int first = _stack.back().FirstDefinition;
    _stack.pop_back();

    std::vector<std::exception_ptr> failures;
    // If the frame began at 5 and there are 8 entries, 7, 6 and 5 go in that order. Newest first
    // is needed for `Hidden` to restore names correctly.
    while (std::ssize(_definitions) > first) {
        // Copied, removed and unhidden before its disposer runs, so a disposer that throws or
        // looks up names finds the tables consistent.
        const auto entry = _definitions.back();
        _definitions.pop_back();
        _visible[entry.Id.Id()] = entry.Hidden;
        try {
            entry.Meaning.Dispose();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        // Thrown only after the loop, so one failure does not keep the remaining definitions from
        // being released.
        throw MakeException(CleanupFailure, std::make_exception_ptr(AggregateException(std::move(failures))));
    }
}

void Evaluator::Dispose() {
    // Set up before the pop, so the delays are cancelled after it even if it throws. The inner
    // guard is there because this runs in a destructor.
    const ScopeExit cancelDelays([this] { RunGuarded([this] { _cancellation.Cancel(); }); });
    PopFrame();
}

inline namespace ExpectationsExtensions {

void ExpectArgsCount(const Evaluator& evaluator, int expected, int actual) {
    if (actual != expected) {
        Fail(evaluator, "Invalid parameters count. Expected {} but was {}", expected, actual);
    }
}

void ExpectArgsCount(const Evaluator& evaluator, int expectedMin, int expectedMax, int actual) {
    // Both limits are allowed, unlike in `ExpectRange`.
    if (actual < expectedMin || actual > expectedMax) {
        Fail(evaluator, "Invalid parameters count. Expected from {} to {} but was {}", expectedMin, expectedMax,
             actual);
    }
}

void ExpectMinArgsCount(const Evaluator& evaluator, int expectedMin, int actual) {
    if (actual < expectedMin) {
        Fail(evaluator, "Invalid parameters count. Expected at least {} but was {}", expectedMin, actual);
    }
}

void ExpectNodeType(const Evaluator& evaluator, NodeType expectedType, const Node& node) {
    if (node.Type != expectedType) {
        Fail(evaluator, "Invalid node type. Expected {} but was {}", ToString(expectedType), ToString(node.Type));
    }
}

void ExpectRange(const Evaluator& evaluator, int min, int max, int index) {
    // For a list of three items, a call with 0 and 3 accepts the indexes 0 to 2.
    if (index < min || index >= max) {
        Fail(evaluator, "Index out of range. Expected range [{}, {}) but was {}", min, max, index);
    }
}

}  // namespace ExpectationsExtensions
}  // namespace Korvath::Bindings::Scripting
