/*
 * Turns authored JSON into plain data by resolving parameters, theme values, conditions, repeats,
 * includes and styles. DocumentExpander caches the parsed files, and each Load or Expand call runs
 * an Expansion over them that returns a new tree. Expand walks the values recursively and carries
 * a Scope, which says what a "$name" means at that point. Included files go through the same
 * Expansion, so its depth and value counters limit the whole result and not each file alone.
 */
#include "engine/scene/document.h"

#include <unordered_set>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/scene/field.h"
#include "platform/disposable.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view ThemeAddress = "theme";
// Limits the nesting of the parsed text and the recursion of Expand. A file that includes itself
// ends here with an error instead of exhausting the stack.
constexpr int MaxDepth = 128;
/// Includes and repeats multiply, so a small file could otherwise fill the memory.
constexpr long MaxValues = 2'000'000;
constexpr std::size_t MaxTextLength = 1 << 20;

/// The parser keeps the last of a repeated key and says nothing, which would hide an authoring mistake.
Json Parse(std::string_view text, std::string_view name) {
    // One set of keys for each object still open, so the same key may appear in different objects
    // but not twice in one.
    std::vector<std::unordered_set<std::string>> openObjects;
    const auto check = [name, &openObjects](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > MaxDepth) {
            throw AuthoringException(fmt::format("{}: nested too deeply", name));
        }
        if (event == Json::parse_event_t::object_start) {
            openObjects.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            openObjects.pop_back();
        } else if (event == Json::parse_event_t::key && !openObjects.back().insert(parsed.get<std::string>()).second) {
            // A faulty file, that carries the error a table gives for a key added twice.
            const ArgumentException repeated(
                "An item with the same key has already been added. Key: " + parsed.get<std::string>(), "key");
            throw AuthoringException(fmt::format("{}: {}", name, repeated.what()), std::make_exception_ptr(repeated));
        }
        return true;
    };
    try {
        // The last two arguments make the parser throw on bad syntax and skip comments. The
        // AuthoringException from the callback is not a Json::exception, so it passes the handler
        // below unchanged.
        return Json::parse(text, check, true, true);
    } catch (const Json::exception& error) {
        throw AuthoringException(fmt::format("{}: {}", name, error.what()));
    }
}

/// Follows "a.b.c".
const Json* FindPath(const Json* value, std::string_view path) {
    for (const auto& key : Text::Split(path, '.')) {
        // Once a step is missing, the value stays null for the rest of the path. A null start is
        // allowed too, which covers a theme file that does not exist.
        value = value && value->contains(key) ? &(*value)[key] : nullptr;
    }
    return value;
}

Json* FindDescendant(Json& object, std::string_view name) {
    // Searches level by level, so of two descendants with the same name the one nearer the top is
    // found. The object itself is not compared.
    std::vector<Json*> queue{&object};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        if (const auto children = queue[next]->find("children"); children != queue[next]->end()) {
            for (auto& child : *children) {
                if (child.contains("name") && child["name"] == name) {
                    return &child;
                }
                queue.push_back(&child);
            }
        }
    }
    return nullptr;
}

/// Objects merge member by member, children are appended, and anything else replaces.
void Merge(Json& target, Json change) {
    if (!target.is_object() || !change.is_object()) {
        target = std::move(change);
        return;
    }
    for (auto& [key, value] : change.get_ref<Json::object_t&>()) {
        // A missing key is created as null here, and the nested Merge then replaces that null.
        // Merging {"size": 2, "children": [b]} into {"size": 1, "children": [a]} gives size 2 and
        // the children [a, b].
        if (auto& present = target[key]; key == "children" && present.is_array() && value.is_array()) {
            std::ranges::move(value, std::back_inserter(present));
        } else {
            Merge(present, std::move(value));
        }
    }
}

// Moves a member out of the object. A missing member and one that is null both give null, and
// callers treat them alike.
Json Take(Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    auto value = std::move(*found);
    object.erase(found);
    return value;
}

}  // namespace

class DocumentExpander::Expansion {
public:
    explicit Expansion(DocumentExpander& files) : _files(files) {}

    Json ExpandFile(const Json& root, std::string_view file, const Json& arguments) {
        // There is no outer scope, so an included file sees its own parameters and the theme, but
        // not the values of the file that includes it.
        Scope scope{.File = file};
        if (!root.is_object()) {
            Fail(scope, "expected an object");
        }
        const auto declared = root.find("params");
        // Arguments may be null, which has no items and contains nothing, so every parameter then
        // takes its default.
        for (const auto& argument : arguments.items()) {
            if (declared == root.end() || !declared->contains(argument.key())) {
                Fail(scope, fmt::format("it has no parameter '{}'", argument.key()));
            }
        }
        if (declared != root.end()) {
            for (const auto& parameter : declared->items()) {
                const auto& name = parameter.key();
                // Defaults expand in the order of declaration and can use earlier parameters:
                // {"w": 2, "h": "$w"} gives h the number 2. A parameter declared further down is
                // not yet known at this point.
                auto value = arguments.contains(name) ? arguments[name] : Expand(parameter.value(), scope);
                scope.Values[name] = std::move(value);
            }
        }
        return Expand(root, scope);
    }

private:
    struct Scope {
        std::string_view File;
        Json Values = Json::object();
        const Scope* Outer = nullptr;
    };

    [[noreturn]] static void Fail(const Scope& scope, std::string_view reason) {
        throw AuthoringException(fmt::format("{}: {}", scope.File, reason));
    }

    Json Expand(const Json& value, const Scope& scope) {
        // Set up before the increment, so the depth is restored even when the check below throws.
        const ScopeExit leave([this] { --_depth; });
        if (++_depth > MaxDepth || ++_values > MaxValues) {
            Fail(scope, "too deep or too large; does it include itself?");
        }
        if (value.is_string()) {
            return ExpandText(value.get_ref<const std::string&>(), scope);
        }
        if (value.is_array()) {
            return ExpandArray(value, scope);
        }
        return value.is_object() ? ExpandObject(value, scope) : value;
    }

    Json ExpandText(std::string_view text, const Scope& scope) {
        // A text that is one whole reference keeps the type of its value, so "$w" can give a
        // number or an object. "$$w" is the escape for the plain text "$w".
        if (text.size() > 1 && text[0] == '$' && text[1] != '{') {
            return text[1] == '$' ? Json(text.substr(1)) : LookUp(text.substr(1), scope);
        }
        std::string expanded;
        // Each pass replaces the first "${...}" and cuts the text behind it. With w = 2 and h = 3,
        // "${w}x${h}" first yields "2" and leaves "x${h}", then ends as the text "2x3". A null
        // adds nothing, and other values that are not strings are added as JSON.
        for (auto open = text.find("${"); open != text.npos; open = text.find("${")) {
            const auto close = text.find('}', open);
            if (close == text.npos || expanded.size() > MaxTextLength) {
                Fail(scope, "a '${' is not closed, or its text is too long");
            }
            const auto value = LookUp(text.substr(open + 2, close - open - 2), scope);
            expanded.append(text.substr(0, open));
            expanded.append(value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump());
            text.remove_prefix(close + 1);
        }
        return expanded.append(text);
    }

    Json LookUp(std::string_view name, const Scope& scope) {
        // The innermost scope that has the whole path wins. If a parameter "text" has no "title",
        // "$text.title" goes on to the outer scopes and then to the theme.
        for (const auto* outer = &scope; outer; outer = outer->Outer) {
            if (const auto* value = FindPath(&outer->Values, name)) {
                // Values in a scope are already expanded and are copied as they are, so their size
                // must be counted here.
                Charge(*value, scope, _depth);
                return *value;
            }
        }
        const auto* themed = FindPath(_files.Parsed(ThemeAddress), name);
        if (!themed) {
            Fail(scope, fmt::format("'${}' is neither a parameter nor in the theme", name));
        }
        // Theme entries can refer to one another, but not to the parameters of the file that uses
        // them. A circle among them runs into the depth limit.
        return Expand(*themed, {.File = ThemeAddress});
    }

    /// Counts a value that is copied instead of expanded.
    void Charge(const Json& value, const Scope& scope, int depth) {
        // Long strings weigh more: one of 100 characters counts as 1 + 100 / 32 = 4 values.
        _values += value.is_string() ? 1 + std::ssize(value.get_ref<const std::string&>()) / 32 : 1;
        if (_values > MaxValues || depth > MaxDepth) {
            Fail(scope, "too deep or too large");
        }
        if (value.is_structured()) {
            for (const auto& element : value) {
                Charge(element, scope, depth + 1);
            }
        }
    }

    Json ExpandArray(const Json& array, const Scope& scope) {
        auto expanded = Json::array();
        const auto append = [&](const Json& element, const Scope& elementScope) {
            if (IsWanted(element, elementScope)) {
                expanded.push_back(Expand(element, elementScope));
            }
        };
        for (const auto& element : array) {
            if (!element.contains("repeat")) {
                append(element, scope);
                continue;
            }
            int index = 0;
            // Each item gives one copy of the element. Null gives none, and a single value such as
            // 3 counts as a list of one, not as a number of copies.
            for (auto& item : Expand(element["repeat"], scope)) {
                // The members of an object item become names of their own, while any other item is
                // called "item". Repeating over ["a", "b"] with the name "${item}${index}" gives
                // "a0" and "b1".
                Scope pass{scope.File, item.is_object() ? std::move(item) : Json{{"item", std::move(item)}}, &scope};
                // Counts before the condition is checked, so items that are left out still use up
                // an index.
                pass.Values["index"] = index++;
                append(element, pass);
            }
        }
        return expanded;
    }

    bool IsWanted(const Json& value, const Scope& scope) {
        const auto isSet = [&](const char* key) {
            // Only null, false and "" count as not set; 0 and an empty array are set. "$on" keeps
            // a boolean, but "${on}" turns false into the text "false", which is set.
            const auto condition = Expand(value[key], scope);
            // NOLINTNEXTLINE(readability-container-size-empty): an empty JSON is one without elements, not "".
            return !condition.is_null() && condition != false && condition != "";
        };
        return (!value.contains("if") || isSet("if")) && !(value.contains("unless") && isSet("unless"));
    }

    Json ExpandObject(const Json& object, const Scope& scope) {
        auto own = Json::object();
        for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
            const bool isDirective = key == "params" || key == "repeat" || key == "if" || key == "unless";
            // A member whose value is an unwanted object disappears together with its key.
            if (!isDirective && IsWanted(value, scope)) {
                const auto name = key.find("${") == key.npos ? Json(key) : ExpandText(key, scope);
                own[name.is_string() ? name.get<std::string>() : key] = Expand(value, scope);
            }
        }
        // By now "with", "set" and "use" have been expanded in the scope of the including file, so
        // the included file receives finished values.
        if (!own.contains("include") && !own.contains("use")) {
            return own;
        }

        auto result = Json::object();
        // Later layers win: the included object, its "set" changes, the styles in their order,
        // then the object's own members. An include of {"size": 1}, a style {"size": 2, "gap": 4}
        // and an own size of 3 give {"size": 3, "gap": 4}.
        if (const auto address = Take(own, "include"); !address.is_null()) {
            result = Include(address, Take(own, "with"), scope);
            Override(result, Take(own, "set"), scope);
        }
        auto styles = Take(own, "use");
        for (auto& style : styles.is_array() ? styles : (styles = Json::array({std::move(styles)}))) {
            if (style.is_object()) {
                Merge(result, std::move(style));
            } else if (!style.is_null()) {
                Fail(scope, "'use' takes objects, such as \"$text.title\"");
            }
        }
        Merge(result, std::move(own));
        return result;
    }

    Json Include(const Json& address, const Json& arguments, const Scope& scope) {
        const auto* root = address.is_string() ? _files.Parsed(address.get_ref<const std::string&>()) : nullptr;
        if (!root) {
            Fail(scope, fmt::format("there is nothing to include at {}", address.dump()));
        }
        const auto& file = address.get_ref<const std::string&>();
        try {
            auto included = ExpandFile(*root, file, arguments);
            if (included.contains("name") || included.contains("children")) {
                included[SourceKey] = fmt::format("{} (in {})", file, scope.File);
            }
            return included;
        } catch (const AuthoringException& error) {
            // Puts the including file in front, so the message shows the chain from the outside
            // in, as in "menu: button: it has no parameter 'x'".
            Fail(scope, error.what());
        }
    }

    static void Override(Json& included, Json changes, const Scope& scope) {
        for (auto& change : changes.items()) {
            auto* target = &included;
            // "panel/title" finds "panel" at any depth and then "title" at any depth below it, so
            // the levels between them can be left out.
            for (const auto& name : Text::Split(change.key(), '/')) {
                target = target ? FindDescendant(*target, name) : nullptr;
            }
            if (!target) {
                Fail(scope, fmt::format("the included object has no '{}' to set", change.key()));
            }
            Merge(*target, std::move(change.value()));
        }
    }

    DocumentExpander& _files;
    int _depth = 0;
    long _values = 0;
};

DocumentExpander::DocumentExpander(Source source) : _source(std::move(source)) {}

DocumentExpander::~DocumentExpander() = default;

std::shared_ptr<const Json> DocumentExpander::Load(std::string_view address) {
    const auto* root = Parsed(address);
    return root ? std::make_shared<const Json>(Expansion(*this).ExpandFile(*root, address, {})) : nullptr;
}

std::shared_ptr<const Json> DocumentExpander::Expand(std::string_view text, std::string_view name) {
    return std::make_shared<const Json>(Expansion(*this).ExpandFile(Parse(text, name), name, {}));
}

// Returns null for a missing file and does not remember that, so the source is asked again next
// time. The map holds each tree through a pointer, so a root in use stays where it is while
// includes add other files.
const Json* DocumentExpander::Parsed(std::string_view address) {
    auto& parsed = _parsed[std::string(address)];
    if (!parsed) {
        if (const auto text = _source(address)) {
            parsed = std::make_unique<const Json>(Parse(*text, address));
        }
    }
    return parsed.get();
}

}  // namespace Korvath::Engine
