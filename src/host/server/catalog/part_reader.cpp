/*
 * Turns the JSON text of one catalog file into catalog data. The text goes through an event-driven
 * nesting check, then the parser, then a single-use reader that picks a handler by the name of
 * each top-level member. The handlers fill one shared set of sections, which is moved out once the
 * progressions have been derived from the finished item blueprints. Each step into a named member
 * wraps failures with that name, so an error surfaces with its whole path from the file name
 * inwards.
 */
#include "host/server/catalog/part_reader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "backend/model/catalog/catalog.h"
#include "game_model/catalog/blueprints.h"

namespace Korvath::Server::CatalogFiles {

using namespace Backend;

namespace {

using Document = nlohmann::ordered_json;

// Among the items of a tag, this member holds attributes that the others start from; it makes no
// item of its own.
constexpr const char* DefaultsKey = "*";
/// Far more than any part needs, and few enough that copying or writing a value cannot exhaust the stack.
constexpr int MaxDepth = 64;

/// Says where a failure of `read` happened.
template <typename Read>
auto At(std::string_view place, Read read) {
    // Nested calls add their places from the inside out, giving a message such as "file: items:
    // tag: id: expected ...". Failures thrown by the JSON library are turned into the same
    // exception type here.
    try {
        return read();
    } catch (const std::exception& error) {
        throw CatalogException(std::string(place) + ": " + error.what());
    }
}

void Expect(bool condition, const std::string& what) {
    if (!condition) {
        throw CatalogException("expected " + what);
    }
}

/// Follows the JSON reader's events over the text before a document is built of it, and stops at the first value
/// nested deeper than `MaxDepth`, naming the keys that lead to it. The document's parser may copy a value
/// recursively while it is still reading (an object that grows copies its members), which a value nested deeply
/// enough would end in a crash. Text that is no JSON is left to the parser, which names its fault.
class NestingCheck final : public nlohmann::json_sax<Document> {
public:
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t& name) override {
        // Overwrites the previous key of the innermost open object. A key arrives only after its
        // object was entered, so the path is not empty.
        _path.back() = name;
        return true;
    }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    /// A value inside `MaxDepth` others is one too many.
    bool Value() const {
        // The path has one element for each open object or array, so its size is the depth of the
        // value at hand. The outermost value sees 0; a 64th nested array may open, but whatever
        // stands inside it sees 64 and is refused.
        if (std::ssize(_path) >= MaxDepth) {
            std::string place;
            for (const auto& key : _path) {
                place += key.empty() ? "" : key + ": ";
            }
            throw CatalogException(place + "expected at most " + std::to_string(MaxDepth) + " levels of nesting");
        }
        return true;
    }

    bool Enter() {
        // Checked before the push, so that the container counts as a value of its parents and not
        // of itself.
        Value();
        // The latest key of each open object; arrays have none.
        _path.emplace_back();
        return true;
    }

    bool Leave() {
        _path.pop_back();
        return true;
    }

    std::vector<std::string> _path;
};

void CheckNesting(std::string_view text) {
    // Comments must be accepted here as they are by the later parse. Otherwise the first comment
    // would count as a parse error and end this pass quietly, leaving the rest of the text
    // unchecked.
    NestingCheck check;
    (void)Document::sax_parse(text, &check, nlohmann::detail::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/true);
}

void ForEachMember(const Document& object, const std::function<void(const std::string&, const Document&)>& read) {
    Expect(object.is_object(), "an object");
    for (auto member = object.begin(); member != object.end(); ++member) {
        At(member.key(), [&] { read(member.key(), *member); });
    }
}

int Whole(const Document& json) {
    // Narrowing to int and comparing with the original catches a changed value: 4294967297 would
    // become 1 and is refused. A float such as 1.0 is refused by its type.
    Expect(json.is_number_integer() && json == json.get<int>(), "a whole number");
    return json.get<int>();
}

// Fractions stay doubles, while integers must pass `Whole`. Arrays and objects are kept as their
// JSON text, and null is refused.
BundleValue ToValue(const Document& json) {
    if (json.is_boolean()) {
        return json.get<bool>();
    }
    if (json.is_number()) {
        return json.is_number_float() ? BundleValue(json.get<double>()) : BundleValue(Whole(json));
    }
    Expect(!json.is_null(), "a value");
    return json.is_string() ? json.get<std::string>() : json.dump();
}

ReadonlyBundle ToBundle(const Document& object) {
    BundleMap values;
    ForEachMember(object, [&](const std::string& key, const Document& value) { values.Add(key, ToValue(value)); });
    return ReadonlyBundle(std::move(values));
}

/// Removes a member that is no attribute. An absent one is the empty object.
Document Take(Document& object, const char* key) {
    // This is a copy, so it stays valid after the erase below.
    auto member = object.value(key, Document::object());
    object.erase(key);
    return member;
}

/// One entry of a group; "nothing", "currency", "item", "stackable" or "custom" says what it holds.
LootBoxGroup::Entry ToEntry(Document json) {
    // The entry is taken by value because the steps below remove its members one by one until only
    // the kind is left.
    Expect(json.is_object(), "an entry as an object");
    const auto number = [&](const char* key) { return json.contains(key) ? Whole(Take(json, key)) : 1; };
    int min = 1;
    int max = 1;
    if (json.contains("amount")) {
        const auto amount = Take(json, "amount");
        // 3 gives 3 to 3 and [2, 5] gives 2 to 5, while [5, 2] fails the range check below.
        // Without an amount it is 1 to 1.
        Expect(!amount.is_array() || amount.size() == 2, "an amount as a number or [least, most]");
        min = Whole(amount.is_array() ? amount.front() : amount);
        max = Whole(amount.is_array() ? amount.back() : amount);
        Expect(0 <= min && min <= max, "an amount with 0 <= least <= most");
    }
    const int step = number("step");
    LootBoxGroup::Entry entry{.Weight = number("weight"), .Cost = number("cost")};
    // Amount, step, weight and cost are gone by now, so just the kind and its id may remain. A
    // misspelt "wieght" would still be here as a second member and is refused.
    Expect(json.size() == 1, "exactly one thing in an entry, not " + json.dump());
    ForEachMember(json, [&](const std::string& kind, const Document& id) {
        if (kind == "currency") {
            entry.Thing = LootBoxThingCurrency{Currency(id.get<std::string>()), min, max, step};
        } else if (kind == "item") {
            entry.Thing = LootBoxThingItem{ItemBlueprintId::ValueOf(id.get<std::string>()), min, max, step};
        } else if (kind == "stackable") {
            entry.Thing = LootBoxThingStackableItem{StackableItemId(id.get<std::string>()), min, max, step};
        } else if (kind == "custom") {
            entry.Thing = LootBoxThingCustom{id.get<std::string>(), min, max, step};
        } else {
            // For "nothing" the entry's `Thing` stays as it was constructed, and the member's
            // value is not looked at.
            Expect(kind == "nothing", "a currency, item, stackable, custom or nothing");
        }
    });
    return entry;
}

/// A bare entry is a group that always gives it.
LootBoxGroup ToGroup(std::size_t index, const Document& json) {
    // The group's id is its position in the box: "0", "1" and so on. Reordering groups in the file
    // therefore changes their ids.
    LootBoxGroup group{LootBoxGroupId(std::to_string(index))};
    // This is also true for a value that is no object, which `ToEntry` then refuses.
    if (!json.contains("oneOf")) {
        group.Entries = {ToEntry(json)};
        return group;
    }
    ForEachMember(json, [&](const std::string& key, const Document& value) {
        if (key == "volume") {
            group.Volume = Whole(value);
            return;
        }
        Expect(key == "oneOf" && value.is_array(), "\"volume\", or \"oneOf\" with a list of entries");
        for (const auto& entry : value) {
            group.Entries.push_back(ToEntry(entry));
        }
    });
    return group;
}

// Collects the sections of one part. `Read` gives them away, so it can be called only on an
// expiring reader.
class PartReader {
public:
    CatalogData Read(const Document& part) && {
        ForEachMember(part, [&](const std::string& name, const Document& section) { ReadSection(name, section); });
        // Must follow the loop, since items may come anywhere in the part and options add
        // blueprints too, and must precede the move.
        _sections.Progressions = CatalogProgressionsFactory::CreateFrom(_sections.ItemBlueprints);
        return CatalogData(std::move(_sections));
    }

private:
    void ReadSection(const std::string& name, const Document& section) {
        if (name == "settings") {
            _sections.Settings = ToBundle(section);
        } else if (name == "currencies") {
            ForEachMember(section, [&](const std::string& currency, const Document& amount) {
                _sections.Currencies.emplace_back(Currency(currency), Whole(amount));
            });
        } else if (name == "stackables") {
            ForEachMember(section, [&](const std::string& tag, const Document& ids) { AddStackables(tag, ids); });
        } else if (name == "lootBoxes") {
            ForEachMember(section, [&](const std::string& id, const Document& groups) { AddLootBox(id, groups); });
        } else {
            // The last name allowed; any other one fails here instead of being skipped.
            Expect(name == "items", "settings, currencies, items, stackables or lootBoxes");
            ForEachMember(section, [&](const std::string& tag, const Document& items) { AddItems(tag, items); });
        }
    }

    void AddStackables(const std::string& tag, const Document& ids) {
        for (const auto& id : ids.get<std::vector<std::string>>()) {
            _sections.StackableItems.push_back(
                std::make_shared<const StackableItem>(StackableItemId(id), id, std::vector{Tag(tag)}));
        }
    }

    void AddLootBox(const std::string& id, const Document& groups) {
        Expect(groups.is_array(), "a list of groups");
        LootBox box{LootBoxId(id)};
        for (const auto& group : groups) {
            box.Groups.push_back(ToGroup(box.Groups.size(), group));
        }
        _sections.LootBoxes.push_back(std::make_shared<const LootBox>(std::move(box)));
    }

    void AddItems(const std::string& tag, const Document& items) {
        ForEachMember(items, [&](const std::string& id, const Document& stated) {
            // Needed before the merge, because a patch that is no object would replace the
            // defaults altogether.
            Expect(stated.is_object(), "an object");
            if (id != DefaultsKey) {
                auto item = items.value(DefaultsKey, Document::object());
                // Works on a copy of the defaults. Nested objects merge, other values replace, and
                // null removes: defaults {"price": {"Gold": 5}, "Rank": 1} with {"price": {"Gems":
                // 2}, "Rank": null} give a price in both currencies and no Rank.
                item.merge_patch(stated);
                AddItem(Tag(tag), id, std::move(item));
            }
        });
    }

    void AddItem(const Tag& tag, const std::string& id, Document item) {
        Prices prices;
        ForEachMember(Take(item, "price"), [&](const std::string& currency, const Document& amount) {
            prices.Values.push_back({Whole(amount), Currency(currency)});
        });
        // Price and options must both be taken out before `ToBundle` below, which turns every
        // member still left into an attribute.
        const auto options = Take(item, "options");
        const auto blueprintId = ItemBlueprintId::ValueOf(id);
        _sections.ItemBlueprints.Add(blueprintId, std::make_shared<const ItemBlueprint>(
                                                      blueprintId, id, std::vector{tag}, ToBundle(item), prices));
        // Options become items through this same method. The recursion ends after one step, as an
        // option can carry neither a price nor options.
        ForEachMember(options, [&](const std::string& key, const Document& option) { AddOption(id, key, option); });
    }

    void AddOption(const std::string& ability, const std::string& key, const Document& option) {
        static const std::map<std::string, std::string> attributes{
            {"value", "OptionValue"}, {"formula", "OptionFormula"}, {"order", "OptionLocFormatOrder"}};
        Document item{{"OptionKey", key}};
        // A bare number is short for its value. For ability "Fire", the option "damage": 5 becomes
        // the item "Fire-option-damage" with `OptionKey` "damage" and `OptionValue` 5.
        ForEachMember(option.is_number() ? Document{{"value", option}} : option,
                      [&](const std::string& name, const Document& value) {
                          Expect(attributes.contains(name), "value, formula or order");
                          item[attributes.at(name)] = value;
                      });
        // Goes straight to `AddItem`, so the defaults of a tag are not merged into options.
        AddItem(GameModel::AbilityBlueprint::AbilityOptionTag, ability + "-option-" + key, std::move(item));
    }

    CatalogSections _sections;
};

}  // namespace

// The nesting check has to come before the parse, which could itself exhaust the stack. All three
// steps run inside `At`, so syntax errors carry the file name as well.
CatalogData ReadPart(std::string_view fileName, std::string_view text) {
    return At(fileName, [&] {
        CheckNesting(text);
        const auto document = Document::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
        return PartReader().Read(document);
    });
}

}  // namespace Korvath::Server::CatalogFiles
