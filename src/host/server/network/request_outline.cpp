#include "host/server/network/request_outline.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "proto/gateway/base.pb.h"

namespace Korvath::Server {

namespace Dto = Proto::Gateway;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

/// As deep as the runtime reads nested messages.
constexpr int MaxDepth = 100;

enum WireType { Varint = 0, Fixed64 = 1, Delimited = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

struct Field {
    int Number = 0;
    int Wire = Varint;
    std::uint64_t Value = 0;
    /// Of a delimited field.
    std::string_view Content;
};

/// At most ten bytes, as the runtime reads.
[[gnu::always_inline]] inline bool ReadVarint(std::string_view& input, std::uint64_t& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    const auto size = std::min<std::size_t>(input.size(), 10);
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < size; ++i) {
        read |= std::uint64_t{bytes[i] & 0x7Fu} << (7 * i);
        if (bytes[i] < 0x80) {
            value = read;
            input.remove_prefix(i + 1);
            return true;
        }
    }
    return false;
}

/// Reads a field's key and, but for a group's, its value. False at what is no encoding.
[[gnu::always_inline]] inline bool ReadField(std::string_view& input, Field& field) {
    std::uint64_t tag = 0;
    if (!ReadVarint(input, tag) || (tag >> 3) == 0 || (tag >> 3) > FieldDescriptor::kMaxNumber) {
        return false;
    }
    field = {.Number = static_cast<int>(tag >> 3), .Wire = static_cast<int>(tag & 7)};
    switch (field.Wire) {
        case Varint: return ReadVarint(input, field.Value);
        case Fixed64:
        case Fixed32: {
            const std::size_t width = field.Wire == Fixed64 ? 8 : 4;
            if (input.size() < width) {
                return false;
            }
            input.remove_prefix(width);
            return true;
        }
        case Delimited:
            if (!ReadVarint(input, field.Value) || field.Value > input.size()) {
                return false;
            }
            field.Content = {input.data(), static_cast<std::size_t>(field.Value)};
            input.remove_prefix(field.Value);
            return true;
        case StartGroup:
        case EndGroup: return true;
        default: return false;
    }
}

std::size_t PackedWidth(const FieldDescriptor& field) {
    switch (field.type()) {
        case FieldDescriptor::TYPE_FIXED32:
        case FieldDescriptor::TYPE_SFIXED32:
        case FieldDescriptor::TYPE_FLOAT: return 4;
        case FieldDescriptor::TYPE_FIXED64:
        case FieldDescriptor::TYPE_SFIXED64:
        case FieldDescriptor::TYPE_DOUBLE: return 8;
        default: return 1;
    }
}

int WireOf(const FieldDescriptor& field) {
    switch (field.type()) {
        case FieldDescriptor::TYPE_MESSAGE:
        case FieldDescriptor::TYPE_STRING:
        case FieldDescriptor::TYPE_BYTES: return Delimited;
        case FieldDescriptor::TYPE_GROUP: return StartGroup;
        default: return PackedWidth(field) == 4 ? Fixed32 : PackedWidth(field) == 8 ? Fixed64 : Varint;
    }
}

/// The fields of a message by number, so that telling each field of a request costs an index rather than a look-up by
/// hash. Made once for every message that a request may hold; of any other, the message's own look-up.
class FieldsByNumber {
public:
    static const FieldsByNumber* Of(const Descriptor* type) {
        if (!type) {
            return nullptr;
        }
        static const auto tables = [] {
            std::unordered_map<const Descriptor*, FieldsByNumber> made;
            Add(made, *Dto::RequestEnvelope::descriptor());
            return made;
        }();
        if (const auto found = tables.find(type); found != tables.end()) {
            return &found->second;
        }
        thread_local std::unordered_map<const Descriptor*, FieldsByNumber> others;
        return &others.try_emplace(type, FieldsByNumber(*type, false)).first->second;
    }

    [[nodiscard]] const FieldDescriptor* Find(int number) const {
        if (!_isIndexed) {
            return _type->FindFieldByNumber(number);
        }
        return number < static_cast<int>(_byNumber.size()) ? _byNumber[number] : nullptr;
    }

private:
    FieldsByNumber(const Descriptor& type, bool isIndexed) : _type(&type), _isIndexed(isIndexed) {
        for (int i = 0; isIndexed && i < type.field_count(); ++i) {
            const auto* field = type.field(i);
            if (field->number() >= static_cast<int>(_byNumber.size())) {
                _byNumber.resize(field->number() + 1);
            }
            _byNumber[field->number()] = field;
        }
    }

    static void Add(std::unordered_map<const Descriptor*, FieldsByNumber>& made, const Descriptor& type) {
        if (made.contains(&type)) {
            return;
        }
        // Field numbers are small in every message that a request may hold.
        made.emplace(&type, FieldsByNumber(type, true));
        for (int i = 0; i < type.field_count(); ++i) {
            if (const auto* nested = type.field(i)->message_type()) {
                Add(made, *nested);
            }
        }
    }

    const Descriptor* _type;
    bool _isIndexed;
    std::vector<const FieldDescriptor*> _byNumber;
};

/// The field of `fields`' message that the runtime would read `field` into, rather than keep it aside unread.
const FieldDescriptor* KnownAs(const FieldsByNumber* fields, const Field& field) {
    const auto* known = fields ? fields->Find(field.Number) : nullptr;
    if (!known || known->type() == FieldDescriptor::TYPE_GROUP) {
        return nullptr;
    }
    return field.Wire == WireOf(*known) || (known->is_packable() && field.Wire == Delimited) ? known : nullptr;
}

/// The participants that a client uploads with a game's result are never read: only the stored player counts.
bool IsRead(const FieldDescriptor& known) {
    return known.containing_type() != Dto::SaveGameResultRequest::descriptor() ||
           known.number() != Dto::SaveGameResultRequest::kParticipantsFieldNumber;
}

/// Walks the fields of a message of `type` (of an unknown one when null, or of a group ending in `endGroup`), taking
/// one from `left` for each, and tells in `leavesOut` whether reading it would keep a field that the server does not
/// read.
bool Walk(const Descriptor* type, std::string_view& input, std::int64_t& left, int depth, bool& leavesOut,
          int endGroup = 0) {
    if (depth > MaxDepth) {
        return false;
    }
    const auto* fields = FieldsByNumber::Of(type);
    while (!input.empty()) {
        Field field;
        if (!ReadField(input, field)) {
            return false;
        }
        if (field.Wire == EndGroup) {
            return field.Number == endGroup;
        }
        if (--left < 0) {
            return false;
        }
        const auto* known = KnownAs(fields, field);
        leavesOut = leavesOut || (type && !(known && IsRead(*known)));
        if (field.Wire == StartGroup) {
            if (!Walk(nullptr, input, left, depth + 1, leavesOut, field.Number)) {
                return false;
            }
            continue;
        }
        if (known && known->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (!Walk(known->message_type(), field.Content, left, depth + 1, leavesOut)) {
                return false;
            }
        } else if (known && known->is_packable() && field.Wire == Delimited) {
            left -= static_cast<std::int64_t>(field.Content.size() / PackedWidth(*known));
            if (left < 0) {
                return false;
            }
        }
    }
    return endGroup == 0;
}

/// How far a walk over one message went.
enum class Reach { Whole, PastBound, NoEncoding };

/// Calls `use` with each field of one message at `depth` but groups, which it passes over, taking one from `left` for
/// each field, those within groups too, and stops at the first past the bound. `use` tells how far its own walk went.
template <typename Use>
Reach ForEachField(std::string_view input, std::int64_t& left, Use use, int depth = 0) {
    while (!input.empty()) {
        Field field;
        if (!ReadField(input, field) || field.Wire == EndGroup) {
            return Reach::NoEncoding;
        }
        if (--left < 0) {
            return Reach::PastBound;
        }
        bool leavesOut = false;
        if (field.Wire == StartGroup) {
            if (!Walk(nullptr, input, left, depth + 1, leavesOut, field.Number)) {
                return left < 0 ? Reach::PastBound : Reach::NoEncoding;
            }
            continue;
        }
        if (const auto reach = use(field); reach != Reach::Whole) {
            return reach;
        }
    }
    return Reach::Whole;
}

/// The outline's two levels, an envelope's and its request's, walked as `Walk` walks them: each field counted, and the
/// messages below walked by `Walk`, so that it stops at the same field past the bound.
Reach OutlineLevel(const Descriptor& type, std::string_view input, std::int64_t& left, RequestOutline& outline) {
    using Envelope = Dto::RequestEnvelope;
    const bool isEnvelope = &type == Envelope::descriptor();
    const int depth = isEnvelope ? 0 : 1;
    const auto* fields = FieldsByNumber::Of(&type);
    return ForEachField(
        input, left,
        [&](const Field& field) {
            const auto* known = KnownAs(fields, field);
            if (isEnvelope && field.Wire == Delimited && field.Number == Envelope::kRequestFieldNumber) {
                outline.HasRequest = true;
                return OutlineLevel(*Dto::Request::descriptor(), field.Content, left, outline);
            }
            if (isEnvelope && field.Wire == Delimited && field.Number == Envelope::kRequestIdFieldNumber) {
                outline.RequestId.assign(field.Content);
            }
            if (!isEnvelope && field.Wire == Delimited && known && known->containing_oneof()) {
                outline.KindSize = (std::exchange(outline.Kind, field.Number) == field.Number ? outline.KindSize : 0) +
                                   field.Content.size();
            }
            bool leavesOut = false;
            if (auto content = field.Content; known && known->type() == FieldDescriptor::TYPE_MESSAGE) {
                return Walk(known->message_type(), content, left, depth + 1, leavesOut) ? Reach::Whole
                                                                                        : Reach::PastBound;
            }
            if (known && known->is_packable() && field.Wire == Delimited) {
                left -= static_cast<std::int64_t>(field.Content.size() / PackedWidth(*known));
            }
            return left < 0 ? Reach::PastBound : Reach::Whole;
        },
        depth);
}

std::size_t VarintSize(std::uint64_t value) {
    std::size_t size = 1;
    for (; value >= 0x80; value >>= 7) {
        ++size;
    }
    return size;
}

void AppendVarint(std::string& output, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) {
        output.push_back(static_cast<char>((value & 0x7F) | 0x80));
    }
    output.push_back(static_cast<char>(value));
}

/// Copies what the server reads of bytes that `Walk` has found to be an encoding: first the size of each nested
/// message as it will be, in the order met, then the bytes, so that each byte is copied once however deep it lies.
class ReadFields {
public:
    std::string Of(const Descriptor& type, std::string_view input) {
        std::string output;
        output.reserve(Measure(type, input));
        Write(type, input, output);
        return output;
    }

private:
    /// Calls `kept` with each field that the server reads and the bytes that it took as sent, and skips the others.
    template <typename Kept>
    static void ForEachRead(const Descriptor& type, std::string_view input, Kept kept) {
        const auto* fields = FieldsByNumber::Of(&type);
        while (!input.empty()) {
            const auto start = input;
            Field field;
            (void)ReadField(input, field);
            if (field.Wire == StartGroup) {
                std::int64_t any = INT64_MAX;
                bool leavesOut = false;
                (void)Walk(nullptr, input, any, 1, leavesOut, field.Number);
            } else if (const auto* known = KnownAs(fields, field); known && IsRead(*known)) {
                kept(*known, field, start.substr(0, start.size() - input.size()));
            }
        }
    }

    static bool IsMessage(const FieldDescriptor& known) { return known.type() == FieldDescriptor::TYPE_MESSAGE; }

    std::size_t Measure(const Descriptor& type, std::string_view input) {
        std::size_t size = 0;
        ForEachRead(type, input, [&](const FieldDescriptor& known, const Field& field, std::string_view sent) {
            if (!IsMessage(known)) {
                size += sent.size();
                return;
            }
            const auto slot = _sizes.size();
            _sizes.push_back(0);
            const auto inner = Measure(*known.message_type(), field.Content);
            _sizes[slot] = inner;
            size += VarintSize(std::uint64_t(field.Number) << 3) + VarintSize(inner) + inner;
        });
        return size;
    }

    void Write(const Descriptor& type, std::string_view input, std::string& output) {
        ForEachRead(type, input, [&](const FieldDescriptor& known, const Field& field, std::string_view sent) {
            if (!IsMessage(known)) {
                output.append(sent);
                return;
            }
            AppendVarint(output, (std::uint64_t(field.Number) << 3) | Delimited);
            AppendVarint(output, _sizes[_next++]);
            Write(*known.message_type(), field.Content, output);
        });
    }

    std::vector<std::size_t> _sizes;
    std::size_t _next = 0;
};

class FieldTable;

/// What a walk must do with a field, told by its key alone, for the fields that a walk passes over in a run: it needs
/// only to count them, copy those that the server reads and, on the outline's levels, note the id or the kind.
enum RunFlags : std::uint16_t {
    /// The low three bits are the key's wire type.
    WireBits = 7,
    /// The field may be passed in a run; none of the others is then set.
    InRun = 1 << 3,
    /// One that the server does not read: a number that the message does not know, one sent in another form, a group,
    /// or a field that is never read.
    Unread = 1 << 4,
    /// One that the server reads, copied as it was sent.
    Read = 1 << 5,
    /// A message, passed in a run only while empty.
    Nested = 1 << 6,
    /// A packed list, each of whose numbers counts.
    Packed = 1 << 7,
    /// One of the request's cases.
    RequestCase = 1 << 8,
    /// The envelope's id and its request.
    EnvelopeId = 1 << 9,
    EnvelopeRequest = 1 << 10,
    /// What a run does more for a field than to pass its bytes or walk the message in it: a group's fields, a packed
    /// list, the envelope's id and its request.
    NeedsMore = 1 << 11,
};

/// Of a number that the message does not know, or where there is no message, as inside a group, by the wire type.
constexpr std::uint16_t RunOfUnknown(std::uint64_t tag, bool isInMessage) {
    const auto wire = static_cast<int>(tag & WireBits);
    if ((tag >> 3) == 0 || (tag >> 3) > static_cast<std::uint64_t>(FieldDescriptor::kMaxNumber) || wire == EndGroup ||
        wire > Fixed32) {
        return 0;
    }
    return static_cast<std::uint16_t>(InRun | wire | (isInMessage ? Unread : 0) | (wire == StartGroup ? NeedsMore : 0));
}

/// A field of `wire` that a run passes over as it is.
constexpr std::uint16_t PassedAs(int wire) {
    return static_cast<std::uint16_t>(InRun | wire);
}

/// `RunOfUnknown` outside messages, for the keys of one byte.
const std::vector<std::uint16_t>& RunsOutsideMessages() {
    static const auto runs = [] {
        std::vector<std::uint16_t> made(128);
        for (std::uint64_t tag = 0; tag < made.size(); ++tag) {
            made[tag] = RunOfUnknown(tag, false);
        }
        return made;
    }();
    return runs;
}

/// A field of a message that a request may hold, as the runtime reads it.
struct FieldSlot {
    /// Of a message field.
    const FieldTable* Nested = nullptr;
    /// The wire type that the field is read in; none for a number that the message does not know, or a group.
    int Wire = -1;
    /// Of a packable field, the bytes that each of its numbers takes at least; else 0.
    std::size_t PackedWidth = 0;
    bool IsRead = false;
    /// One of the cases of the message's union, in whatever form it is sent.
    bool IsCase = false;
};

/// The fields of every message that a request may hold by number, each with the table of its message, so that walking
/// a request looks nothing up by hash.
class FieldTable {
public:
    static const FieldTable& OfEnvelope() {
        static const auto tables = [] {
            std::unordered_map<const Descriptor*, FieldTable> made;
            Reach(made, *Dto::RequestEnvelope::descriptor());
            for (auto& [type, table] : made) {
                table.Fill(*type, made);
            }
            return made;
        }();
        static const auto& envelope = tables.at(Dto::RequestEnvelope::descriptor());
        return envelope;
    }

    /// What `KnownAs` gives, and also the participants that `IsRead` tells of.
    [[nodiscard]] const FieldSlot* Find(int number, int wire) const {
        if (number >= static_cast<int>(_slots.size())) {
            return nullptr;
        }
        const auto& slot = _slots[number];
        return slot.Wire == wire || (slot.PackedWidth > 0 && wire == Delimited) ? &slot : nullptr;
    }

    [[nodiscard]] bool IsCase(int number) const {
        return number < static_cast<int>(_slots.size()) && _slots[number].IsCase;
    }

    /// What a run does with a field, by its key (`RunFlags`), for every key of one byte and those of the numbers that
    /// the message knows; 0 for one that it leaves to the walk field by field.
    [[nodiscard]] const std::vector<std::uint16_t>& Runs() const { return _runs; }

    /// Of a message field of `number`, the table of its message.
    [[nodiscard]] const FieldTable* NestedOf(std::uint64_t number) const { return _slots[number].Nested; }

    /// Of a packed list of `number`, the bytes that each of its numbers takes at least.
    [[nodiscard]] std::size_t PackedWidthOf(std::uint64_t number) const { return _slots[number].PackedWidth; }

private:
    static void Reach(std::unordered_map<const Descriptor*, FieldTable>& made, const Descriptor& type) {
        if (!made.try_emplace(&type).second) {
            return;
        }
        for (int i = 0; i < type.field_count(); ++i) {
            if (const auto* nested = type.field(i)->message_type()) {
                Reach(made, *nested);
            }
        }
    }

    /// Field numbers are small in every message that a request may hold.
    void Fill(const Descriptor& type, const std::unordered_map<const Descriptor*, FieldTable>& made) {
        for (int i = 0; i < type.field_count(); ++i) {
            const auto& field = *type.field(i);
            if (field.number() >= static_cast<int>(_slots.size())) {
                _slots.resize(field.number() + 1);
            }
            auto& slot = _slots[field.number()];
            slot.IsCase = field.containing_oneof() != nullptr;
            if (field.type() == FieldDescriptor::TYPE_GROUP) {
                continue;
            }
            slot.Wire = WireOf(field);
            slot.PackedWidth = field.is_packable() ? PackedWidth(field) : 0;
            slot.IsRead = IsRead(field);
            slot.Nested = field.type() == FieldDescriptor::TYPE_MESSAGE ? &made.at(field.message_type()) : nullptr;
        }
        const bool isEnvelope = &type == Dto::RequestEnvelope::descriptor();
        _runs.resize(std::max<std::size_t>(_slots.size() * 8, 128));
        for (std::uint64_t tag = 0; tag < _runs.size(); ++tag) {
            const auto number = static_cast<int>(tag >> 3);
            const auto wire = static_cast<int>(tag & WireBits);
            const auto* slot = number > 0 && wire != StartGroup ? Find(number, wire) : nullptr;
            if (!slot) {
                _runs[tag] = RunOfUnknown(tag, true);
                continue;
            }
            auto run = static_cast<std::uint16_t>(InRun | wire | (slot->IsRead ? Read : Unread));
            run |= slot->Nested ? Nested : 0;
            run |= slot->PackedWidth > 0 && wire == Delimited ? Packed : 0;
            run |= slot->IsCase && wire == Delimited ? RequestCase : 0;
            run |= isEnvelope && wire == Delimited && number == Dto::RequestEnvelope::kRequestIdFieldNumber ? EnvelopeId
                                                                                                            : 0;
            run |= isEnvelope && wire == Delimited && number == Dto::RequestEnvelope::kRequestFieldNumber
                       ? EnvelopeRequest
                       : 0;
            run |= run & (Packed | EnvelopeId | EnvelopeRequest) ? NeedsMore : 0;
            _runs[tag] = run;
        }
    }

    std::vector<FieldSlot> _slots;
    /// By the key, for every key of one byte and those of the numbers that the message knows.
    std::vector<std::uint16_t> _runs;
};

std::size_t DelimitedSize(int number, std::size_t size) {
    return VarintSize(std::uint64_t(number) << 3) + VarintSize(size) + size;
}

}  // namespace

/// Walks an envelope as `ReadOutlineWithin` and `Walk` together would, and notes the pieces that the server reads as it
/// goes. The walk stops at the first field past the bound, at any level.
class EnvelopeWalk::Walker {
public:
    Walker(EnvelopeWalk& walk, int maxFields, std::size_t maxIdSize, std::vector<Piece>& pieces, std::size_t readable)
        : _walk(walk),
          _left(maxFields),
          _maxIdSize(maxIdSize),
          _pieces(pieces),
          _readableEnd(walk._bytes.data() + readable) {}

    /// False where the outline is no encoding.
    bool Envelope(std::string_view input) {
        using Envelope = Dto::RequestEnvelope;
        const auto& table = FieldTable::OfEnvelope();
        auto& outline = _walk._outline;
        Pruned pruned;
        while (!input.empty() && _walk._isWithin) {
            if (StartsRun(&table, input)) {
                if (!Run(&table, input, 0, true, pruned, Level::Envelope)) {
                    _walk._isWithin = false;
                    break;
                }
                if (input.empty()) {
                    break;
                }
            }
            const auto start = input;
            Field field;
            if (!NextOfOutline(input, field, 0, pruned)) {
                return false;
            }
            if (!_walk._isWithin || field.Wire == StartGroup) {
                continue;
            }
            if (field.Wire == Delimited && field.Number == Envelope::kRequestFieldNumber) {
                outline.HasRequest = true;
                const auto opened = Open(field.Number);
                Pruned inner;
                if (!Request(*table.Find(field.Number, field.Wire)->Nested, field.Content, inner)) {
                    return false;
                }
                if (_walk._isWithin) {
                    Close(opened, field, Sent(start, input), inner, pruned);
                }
                continue;
            }
            if (field.Wire == Delimited && field.Number == Envelope::kRequestIdFieldNumber) {
                if (field.Content.size() > _maxIdSize) {
                    // Nothing past it is read, nor it.
                    outline.RequestId.clear();
                    outline.IsIdTooLong = true;
                    _walk._isWithin = false;
                    continue;
                }
                if (!IsReadable(field.Content.data(), field.Content.size())) {
                    _walk._isWithin = false;
                    continue;
                }
                outline.RequestId.assign(field.Content);
            }
            TakeWithin(&table, field, Sent(start, input), 0, pruned);
        }
        _walk._leavesOut = pruned.LeavesOut;
        _walk._size = pruned.Size;
        return true;
    }

private:
    /// What the server reads of a message: its size, and whether it leaves something out.
    struct Pruned {
        std::size_t Size = 0;
        bool LeavesOut = false;
    };

    static std::string_view Sent(std::string_view start, std::string_view rest) {
        return {start.data(), start.size() - rest.size()};
    }

    /// The next field of one of the outline's levels, at `depth`, counted, and walked past if it is a group: false
    /// where the outline is no encoding. Past the bound the walk is over, and the field is not read.
    bool NextOfOutline(std::string_view& input, Field& field, int depth, Pruned& pruned) {
        if (!IsReadable(input)) {
            _walk._isWithin = false;
            return true;
        }
        if (!ReadField(input, field) || field.Wire == EndGroup) {
            return false;
        }
        if (--_left < 0) {
            _walk._isWithin = false;
            return true;
        }
        return field.Wire != StartGroup || Group(input, depth, field.Number, pruned);
    }

    /// False where the outline is no encoding.
    bool Request(const FieldTable& table, std::string_view input, Pruned& pruned) {
        auto& outline = _walk._outline;
        while (!input.empty() && _walk._isWithin) {
            if (StartsRun(&table, input)) {
                if (!Run(&table, input, 1, true, pruned, Level::Request)) {
                    _walk._isWithin = false;
                    break;
                }
                if (input.empty()) {
                    break;
                }
            }
            const auto start = input;
            Field field;
            if (!NextOfOutline(input, field, 1, pruned)) {
                return false;
            }
            if (!_walk._isWithin || field.Wire == StartGroup) {
                continue;
            }
            if (field.Wire == Delimited && table.IsCase(field.Number)) {
                // Another case in between clears the one before.
                outline.KindSize = (std::exchange(outline.Kind, field.Number) == field.Number ? outline.KindSize : 0) +
                                   field.Content.size();
            }
            TakeWithin(&table, field, Sent(start, input), 1, pruned);
        }
        return true;
    }

    /// A group on one of the outline's levels, at `depth`, which ends the walk where it passes the bound: false where
    /// the outline is no encoding.
    bool Group(std::string_view& input, int depth, int number, Pruned& pruned) {
        pruned.LeavesOut = true;
        Pruned unread;
        _walk._isWithin = Bounded(nullptr, input, depth + 1, false, unread, number);
        return _walk._isWithin || _left < 0 || _walk._isCut;
    }

    /// Which of the walk's levels a message's fields are on: the outline's two, which note the id and the kind, or one
    /// below them.
    enum class Level { Envelope, Request, Below };

    /// What a run notes on the outline's levels, kept apart until the run ends.
    struct Noted {
        std::optional<std::string_view> Id;
        bool HasRequest = false;
        int Kind = 0;
        std::size_t KindSize = 0;
    };

    /// Walks on over the fields of a message of `table` (none inside a group) at `depth` as the walk field by field
    /// does, counting each, copying those that the server reads if `keep`, and on the outline's levels noting the id,
    /// the request or the kind that they tell: scalars and texts, known or not, packed lists, groups, and messages with
    /// all that they hold, however many, each walked in this loop rather than by a call. It stops before the first
    /// field at its own level that needs more (the envelope's request), that would pass the bound, that may not be at
    /// hand or that is no encoding, and leaves it to the walk field by field, which then stands where it would stand
    /// had it walked all before it itself; within a message, such a field is walked on its own, and false tells that
    /// the walk failed there, as `Bounded` does. A kept message is copied as it was sent, with the kept fields around
    /// it, until something in it is left out or written anew: only then is it opened as a piece of its own. So most
    /// requests, and the cheapest to send, are walked at a few checks for each field.
    bool Run(const FieldTable* table, std::string_view& input, int depth, bool keep, Pruned& pruned, Level level) {
        /// A message that the run is in, and the one around it as it was.
        struct Frame {
            const FieldTable* Table;
            const char* End;
            int Depth;
            std::uint16_t ReadMask;
            std::size_t Size;
            std::uint16_t Passed;
            /// The message's own field: where its key began and its content begins, what its key tells, the size that
            /// it was sent with, and the piece that it opened, once opened.
            const char* Start;
            const char* Content;
            std::uint64_t Tag;
            std::uint16_t Run;
            std::uint64_t Value;
            bool IsKept;
            std::size_t Opened = 0;
        };
        // Deeper than any message that a request may hold nests.
        constexpr int MostFrames = 16;
        std::array<Frame, MostFrames> frames;
        int framed = 0;
        // The frames below this are kept messages that have opened their pieces, or messages not kept.
        int opened = 0;
        const char* at = input.data();
        const char* end = at + input.size();
        const char* const readableEnd = _readableEnd;
        auto left = _left;
        auto size = pruned.Size;
        auto& outline = _walk._outline;
        Noted noted{.Kind = outline.Kind, .KindSize = outline.KindSize};
        const std::uint16_t* runs = nullptr;
        std::size_t knownTags = 0;
        const auto enter = [&](const FieldTable* in) {
            table = in;
            const auto& runTable = table ? table->Runs() : RunsOutsideMessages();
            runs = runTable.data();
            knownTags = runTable.size();
        };
        enter(table);
        auto readMask = static_cast<std::uint16_t>(keep ? Read : 0);
        std::uint16_t passed = 0;
        // The fields passed since `kept` are copied together, as joined pieces would be; within kept messages not yet
        // opened, the run goes on through their keys and sizes.
        const char* kept = nullptr;
        const auto copyKept = [&](const char* upTo, std::size_t& into) {
            if (kept && kept != upTo) {
                Copy({kept, static_cast<std::size_t>(upTo - kept)});
                into += static_cast<std::size_t>(upTo - kept);
            }
            kept = nullptr;
        };
        // Opens every kept message that the run is in and has not opened, outermost first, as `Take` opens them.
        const auto open = [&] {
            for (; opened < framed; ++opened) {
                auto& frame = frames[opened];
                if (!frame.IsKept) {
                    opened = framed;
                    break;
                }
                copyKept(frame.Start, frame.Size);
                frame.Opened = _pieces.size();
                _pieces.push_back({.Number = static_cast<int>(frame.Tag >> 3)});
                kept = frame.Content;
            }
        };
        const auto noteCase = [&](std::uint64_t tag, std::uint64_t value) {
            const auto number = static_cast<int>(tag >> 3);
            noted.KindSize = (std::exchange(noted.Kind, number) == number ? noted.KindSize : 0) + value;
        };
        // A field that `PassPlain` stopped before, passed here if a run passes it, or the message in it entered.
        const auto PassOne = [&](const char* field) {
            if (left <= 0 || readableEnd - field < MostOfKeyAndSize) {
                return false;
            }
            const char* next = field;
            std::uint64_t tag = 0;
            if (!ReadVarintAt(next, end, tag)) {
                return false;
            }
            const auto run = tag < knownTags ? runs[tag] : RunOfUnknown(tag, table != nullptr);
            const bool isKept = (run & readMask) != 0;
            const bool isCase = framed == 0 && level == Level::Request && (run & RequestCase);
            auto counted = left - 1;
            if (!(run & InRun)) {
                return false;
            }
            if (run & NeedsMore) {
                if (!PassMore(table, run, tag, field, next, end, depth, counted, framed == 0 ? level : Level::Below,
                              noted)) {
                    return false;
                }
            } else if (run & Nested) {
                std::uint64_t value = 0;
                if (!ReadVarintAt(next, end, value) || value > static_cast<std::uint64_t>(end - next)) {
                    return false;
                }
                next += value;
                if (value > 0) {
                    // Walked as `Bounded` walks it, in this loop.
                    if (depth + 1 > MaxDepth || framed == MostFrames) {
                        return false;
                    }
                    if (!isKept) {
                        open();
                        copyKept(field, size);
                    }
                    kept = isKept && !kept ? field : kept;
                    frames[framed++] = {.Table = table,
                                        .End = end,
                                        .Depth = depth,
                                        .ReadMask = readMask,
                                        .Size = size,
                                        .Passed = passed,
                                        .Start = field,
                                        .Content = next - value,
                                        .Tag = tag,
                                        .Run = run,
                                        .Value = value,
                                        .IsKept = isKept};
                    if (!isKept && opened == framed - 1) {
                        opened = framed;
                    }
                    enter(table->NestedOf(tag >> 3));
                    end = next;
                    at = next - value;
                    ++depth;
                    readMask = isKept ? Read : 0;
                    size = 0;
                    passed = 0;
                    left = counted;
                    return true;
                }
                if (depth >= MaxDepth) {
                    return false;
                }
                if (isCase) {
                    noteCase(tag, 0);
                }
                if (isKept && next - field != static_cast<std::ptrdiff_t>(VarintSize(tag) + 1)) {
                    // Empty, but for its key or size, which are written anew, as `Close` writes them.
                    open();
                    copyKept(field, size);
                    _pieces.push_back({.Number = static_cast<int>(tag >> 3)});
                    size += DelimitedSize(static_cast<int>(tag >> 3), 0);
                    left = counted;
                    passed |= run;
                    at = next;
                    return true;
                }
            } else if (isKept || !kept) {
                // Nothing that `PassPlain` would have passed.
                return false;
            } else {
                // The run of kept fields ends at one left out, which `PassPlain` passes next.
                open();
                copyKept(field, size);
                return true;
            }
            left = counted;
            passed |= run;
            if (isKept) {
                kept = kept ? kept : field;
            } else {
                open();
                copyKept(field, size);
            }
            at = next;
            return true;
        };
        bool isWalked = true;
        for (;;) {
            const auto stops = static_cast<std::uint16_t>(framed == 0 && level == Level::Request ? RequestCase : 0);
            at = PassPlain(at, end, readableEnd, left, runs, knownTags, table != nullptr, depth < MaxDepth, stops,
                           readMask, passed, kept);
            if (at == end) {
                if (framed == 0) {
                    break;
                }
                const auto number = static_cast<int>(frames[framed - 1].Tag >> 3);
                const auto sent = static_cast<std::size_t>(at - frames[framed - 1].Start);
                const auto content = static_cast<std::size_t>(at - frames[framed - 1].Content);
                if (opened < framed && frames[framed - 1].IsKept && DelimitedSize(number, content) != sent) {
                    // Copied whole but for its key or size, which are written anew.
                    open();
                }
                // A message passed whole: what `Take` and `Close` make of it.
                auto innerSize = size;
                if (opened == framed) {
                    copyKept(at, innerSize);
                }
                const auto innerPassed = passed;
                const auto& frame = frames[--framed];
                enter(frame.Table);
                end = frame.End;
                depth = frame.Depth;
                readMask = frame.ReadMask;
                size = frame.Size;
                passed = static_cast<std::uint16_t>(frame.Passed | frame.Run | (innerPassed & Unread));
                if (opened > framed) {
                    opened = framed;
                    if (frame.IsKept) {
                        if (const auto written = DelimitedSize(number, innerSize); written != sent) {
                            _pieces[frame.Opened].Size = innerSize;
                            size += written;
                        } else {
                            _pieces.resize(frame.Opened);
                            kept = frame.Start;
                        }
                    }
                }
                if (framed == 0 && level == Level::Request && (frame.Run & RequestCase)) {
                    noteCase(frame.Tag, content);
                }
                continue;
            }
            if (PassOne(at)) {
                continue;
            }
            if (framed == 0) {
                break;
            }
            // Within a message, the field is walked on its own, and where the walk fails there, it fails in every
            // message around it, as `Bounded` fails in `Take`.
            open();
            copyKept(at, size);
            Pruned here{.Size = size, .LeavesOut = (passed & Unread) != 0};
            _left = left;
            std::string_view rest(at, static_cast<std::size_t>(end - at));
            const bool isFieldWalked = FieldAlone(table, rest, depth, readMask != 0, here);
            left = _left;
            if (!isFieldWalked) {
                if (level == Level::Request && (frames[0].Run & RequestCase)) {
                    noteCase(frames[0].Tag, frames[0].Value);
                }
                isWalked = false;
                break;
            }
            size = here.Size;
            passed |= here.LeavesOut ? Unread : 0;
            at = rest.data();
        }
        copyKept(at, size);
        input = {at, static_cast<std::size_t>(end - at)};
        _left = left;
        pruned.LeavesOut = pruned.LeavesOut || (passed & Unread);
        pruned.Size = size;
        if (noted.Id) {
            outline.RequestId.assign(*noted.Id);
        }
        outline.HasRequest = outline.HasRequest || noted.HasRequest;
        outline.Kind = noted.Kind;
        outline.KindSize = noted.KindSize;
        return isWalked;
    }

    /// The loop of `Run` over plain fields, numbers, texts, fixed widths and empty messages, known or not: where the
    /// next field is none of those, is one of `stops`, or the run of kept fields since `kept` ends, it stops before
    /// it. It calls nothing, so that all it needs stays at hand.
    [[gnu::noinline]] static const char* PassPlain(const char* at, const char* end, const char* readableEnd,
                                                   std::int64_t& left, const std::uint16_t* runs, std::size_t knownTags,
                                                   bool isInMessage, bool mayPassEmpty, std::uint16_t stops,
                                                   std::uint16_t readMask, std::uint16_t& passed, const char*& kept) {
        auto counted = left;
        auto runsPassed = passed;
        auto keptFrom = kept;
        while (at != end && counted > 0 && readableEnd - at >= MostOfKeyAndSize) {
            const char* next = at;
            std::uint64_t tag = 0;
            if (!ReadVarintAt(next, end, tag)) {
                break;
            }
            const auto run = tag < knownTags ? runs[tag] : RunOfUnknown(tag, isInMessage);
            std::uint64_t value = 0;
            if (const auto shape = run & (InRun | WireBits | NeedsMore | stops); shape == PassedAs(Varint)) {
                if (!ReadVarintAt(next, end, value)) {
                    break;
                }
            } else if (shape == PassedAs(Delimited)) {
                if (!ReadVarintAt(next, end, value) || value > static_cast<std::uint64_t>(end - next)) {
                    break;
                }
                next += value;
                if ((run & Nested) &&
                    (value > 0 || !mayPassEmpty ||
                     ((run & readMask) && next - at != static_cast<std::ptrdiff_t>(VarintSize(tag) + 1)))) {
                    break;
                }
            } else if (shape == PassedAs(Fixed32) || shape == PassedAs(Fixed64)) {
                const std::ptrdiff_t width = shape == PassedAs(Fixed64) ? 8 : 4;
                if (end - next < width) {
                    break;
                }
                next += width;
            } else {
                break;
            }
            if (run & readMask) {
                keptFrom = keptFrom ? keptFrom : at;
            } else if (keptFrom) {
                break;
            }
            --counted;
            runsPassed |= run;
            at = next;
        }
        left = counted;
        passed = runsPassed;
        kept = keptFrom;
        return at;
    }

    /// One field of a message of `table` at `depth`, as `Bounded` walks it: false where that walk fails there.
    bool FieldAlone(const FieldTable* table, std::string_view& input, int depth, bool keep, Pruned& here) {
        const auto start = input;
        Field field;
        if (!IsReadable(input) || !ReadField(input, field) || field.Wire == EndGroup || --_left < 0) {
            return false;
        }
        if (field.Wire == StartGroup) {
            here.LeavesOut = here.LeavesOut || table != nullptr;
            Pruned unread;
            return Bounded(nullptr, input, depth + 1, false, unread, field.Number);
        }
        return Take(table, field, Sent(start, input), depth, keep, here);
    }

    /// Whether `Run` may pass the next field of a message of `table`, as far as its key tells, so that a field that it
    /// does not pass is walked field by field without calling it.
    [[gnu::always_inline]] static bool StartsRun(const FieldTable* table, std::string_view input) {
        const char* at = input.data();
        const char* const end = at + input.size();
        std::uint64_t tag = 0;
        if (!ReadVarintAt(at, end, tag)) {
            return false;
        }
        const auto& runs = table ? table->Runs() : RunsOutsideMessages();
        const auto run = tag < runs.size() ? runs[tag] : RunOfUnknown(tag, table != nullptr);
        return (run & InRun) != 0;
    }

    /// Of a field in a run whose key, `tag`, ends at `next`: a group, a packed list, or the envelope's id or an empty
    /// request, passed as `Run` passes fields, counting from `counted` and noting what the envelope's level notes.
    /// False where the run must leave it to the walk field by field.
    [[gnu::noinline]] bool PassMore(const FieldTable* table, std::uint16_t run, std::uint64_t tag, const char* at,
                                    const char*& next, const char* end, int depth, std::int64_t& counted, Level level,
                                    Noted& noted) const {
        const auto number = static_cast<int>(tag >> 3);
        if ((run & WireBits) == StartGroup) {
            return PassGroup(next, end, number, depth + 1, counted);
        }
        std::uint64_t value = 0;
        if ((run & WireBits) != Delimited || !ReadVarintAt(next, end, value) ||
            value > static_cast<std::uint64_t>(end - next)) {
            return false;
        }
        next += value;
        if ((run & Packed) && (counted -= static_cast<std::int64_t>(value / table->PackedWidthOf(number))) < 0) {
            return false;
        }
        if (level == Level::Envelope && (run & EnvelopeId)) {
            const char* text = next - value;
            if (value > _maxIdSize) {
                return false;
            }
            if (text > _readableEnd || value > static_cast<std::uint64_t>(_readableEnd - text)) {
                return false;
            }
            noted.Id = std::string_view(text, value);
        }
        if (level == Level::Envelope && (run & EnvelopeRequest)) {
            // One that holds something is walked as the outline's level, and one whose key or size is written anew
            // is left to that walk too.
            if (value > 0 || next - at != static_cast<std::ptrdiff_t>(VarintSize(tag) + 1)) {
                return false;
            }
            noted.HasRequest = true;
        }
        return true;
    }

    /// Passes over the fields of a group whose key came before `at`, up to its end, counting each, as the walk field by
    /// field does, where that walk would not end within the group (at the bound, at bytes not at hand, at what is no
    /// encoding, or nesting past `MaxDepth`): false there, having passed nothing.
    bool PassGroup(const char*& at, const char* end, int number, int depth, std::int64_t& left) const {
        if (depth > MaxDepth) {
            return false;
        }
        std::array<int, MaxDepth + 1> open{};
        int opened = 0;
        open[opened++] = number;
        const char* next = at;
        auto counted = left;
        while (opened > 0) {
            std::uint64_t tag = 0;
            if (_readableEnd - next < MostOfKeyAndSize || !ReadVarintAt(next, end, tag) || (tag >> 3) == 0 ||
                (tag >> 3) > static_cast<std::uint64_t>(FieldDescriptor::kMaxNumber)) {
                return false;
            }
            if ((tag & WireBits) == EndGroup) {
                if ((tag >> 3) != static_cast<std::uint64_t>(open[opened - 1])) {
                    return false;
                }
                --opened;
                continue;
            }
            if ((tag & WireBits) > Fixed32 || counted-- <= 0) {
                return false;
            }
            std::uint64_t value = 0;
            switch (tag & WireBits) {
                case Varint:
                    if (!ReadVarintAt(next, end, value)) {
                        return false;
                    }
                    break;
                case Fixed64:
                case Fixed32: {
                    const std::ptrdiff_t width = (tag & WireBits) == Fixed64 ? 8 : 4;
                    if (end - next < width) {
                        return false;
                    }
                    next += width;
                    break;
                }
                case StartGroup:
                    if (depth + opened > MaxDepth) {
                        return false;
                    }
                    open[opened++] = static_cast<int>(tag >> 3);
                    break;
                default:
                    if (!ReadVarintAt(next, end, value) || value > static_cast<std::uint64_t>(end - next)) {
                        return false;
                    }
                    next += value;
            }
        }
        at = next;
        left = counted;
        return true;
    }

    /// What `ReadVarint` reads of the bytes from `at` to `end`.
    [[gnu::always_inline]] static bool ReadVarintAt(const char*& at, const char* end, std::uint64_t& value) {
        if (at != end && static_cast<std::uint8_t>(*at) < 0x80) {
            value = static_cast<std::uint8_t>(*at++);
            return true;
        }
        std::string_view rest(at, static_cast<std::size_t>(end - at));
        if (!ReadVarint(rest, value)) {
            return false;
        }
        at = rest.data();
        return true;
    }

    /// Whether `size` bytes at `bytes` are at hand: where they are not, the walk is cut there.
    bool IsReadable(const char* bytes, std::size_t size) {
        if (bytes <= _readableEnd && size <= static_cast<std::size_t>(_readableEnd - bytes)) {
            return true;
        }
        _walk._isCut = true;
        _walk._needed = static_cast<std::size_t>(bytes - _walk._bytes.data()) + size;
        return false;
    }

    /// Whether the next field's key and the size or number after it, which is all of a field that reading it reads,
    /// are at hand.
    [[gnu::always_inline]] bool IsReadable(std::string_view input) {
        return _readableEnd - input.data() >= MostOfKeyAndSize ||
               IsReadable(input.data(), std::min(input.size(), static_cast<std::size_t>(MostOfKeyAndSize)));
    }

    /// The most bytes that a field's key and the size or number after it take.
    static constexpr std::ptrdiff_t MostOfKeyAndSize = 20;

    /// A field of one of the outline's levels, while the walk is within the bound.
    void TakeWithin(const FieldTable* table, const Field& field, std::string_view sent, int depth, Pruned& pruned) {
        _walk._isWithin = Take(table, field, sent, depth, true, pruned);
    }

    /// The walk below the outline's levels, as `Walk`'s: false where it passes the bound or meets what is no encoding.
    bool Bounded(const FieldTable* table, std::string_view& input, int depth, bool keep, Pruned& pruned,
                 int endGroup = 0) {
        if (depth > MaxDepth) {
            return false;
        }
        Pruned here;
        while (!input.empty()) {
            if (StartsRun(table, input)) {
                if (!Run(table, input, depth, keep, here, Level::Below)) {
                    return false;
                }
                if (input.empty()) {
                    break;
                }
            }
            const auto start = input;
            Field field;
            if (!IsReadable(input) || !ReadField(input, field)) {
                return false;
            }
            if (field.Wire == EndGroup) {
                pruned = here;
                return field.Number == endGroup;
            }
            if (--_left < 0) {
                return false;
            }
            if (field.Wire == StartGroup) {
                here.LeavesOut = here.LeavesOut || table != nullptr;
                Pruned unread;
                if (!Bounded(nullptr, input, depth + 1, false, unread, field.Number)) {
                    return false;
                }
                continue;
            }
            if (!Take(table, field, Sent(start, input), depth, keep, here)) {
                return false;
            }
        }
        pruned = here;
        return endGroup == 0;
    }

    /// One field other than a group, counted already, of a message of `table` (none inside a group) at `depth`, kept if
    /// `keep` and the server reads it. False where the walk passes the bound or meets what is no encoding below it.
    [[gnu::always_inline]] bool Take(const FieldTable* table, const Field& field, std::string_view sent, int depth,
                                     bool keep, Pruned& pruned) {
        const auto* slot = table ? table->Find(field.Number, field.Wire) : nullptr;
        if (!slot) {
            pruned.LeavesOut = pruned.LeavesOut || table != nullptr;
            return true;
        }
        pruned.LeavesOut = pruned.LeavesOut || !slot->IsRead;
        const bool isKept = keep && slot->IsRead;
        if (slot->Nested) {
            if (field.Content.empty() && depth < MaxDepth) {
                // Nothing in it to walk, count or leave out.
                if (isKept) {
                    Close(Open(field.Number), field, sent, {}, pruned);
                }
                return true;
            }
            const auto opened = isKept ? Open(field.Number) : 0;
            auto content = field.Content;
            Pruned inner;
            if (!Bounded(slot->Nested, content, depth + 1, isKept, inner)) {
                return false;
            }
            pruned.LeavesOut = pruned.LeavesOut || inner.LeavesOut;
            if (isKept) {
                Close(opened, field, sent, inner, pruned);
            }
            return true;
        }
        if (slot->PackedWidth > 0 && field.Wire == Delimited) {
            _left -= static_cast<std::int64_t>(field.Content.size() / slot->PackedWidth);
            if (_left < 0) {
                return false;
            }
        }
        if (isKept) {
            Copy(sent);
            pruned.Size += sent.size();
        }
        return true;
    }

    /// Bytes that the server reads, as they were sent: joined to the last piece where they follow it.
    void Copy(std::string_view sent) {
        if (!_pieces.empty() && _pieces.back().Bytes && _pieces.back().Bytes + _pieces.back().Size == sent.data()) {
            _pieces.back().Size += sent.size();
        } else {
            _pieces.push_back({.Bytes = sent.data(), .Size = sent.size()});
        }
    }

    /// Begins a nested message that the server reads: its key, and its size once it is known.
    std::size_t Open(int number) {
        _pieces.push_back({.Number = number});
        return _pieces.size() - 1;
    }

    /// A nested message that leaves nothing out is copied whole as it was sent, in place of its pieces, which all lie
    /// after its key, unless its key or size came in more bytes than they need: the runtime reads no more than five of
    /// either, so those are written anew, as the plain copy writes every nested message's.
    void Close(std::size_t opened, const Field& field, std::string_view sent, const Pruned& inner, Pruned& pruned) {
        pruned.LeavesOut = pruned.LeavesOut || inner.LeavesOut;
        // Leaving out and writing anew only ever take bytes away.
        if (const auto size = DelimitedSize(field.Number, inner.Size); size != sent.size()) {
            _pieces[opened].Size = inner.Size;
            pruned.Size += size;
        } else {
            _pieces.resize(opened);
            Copy(sent);
            pruned.Size += sent.size();
        }
    }

    EnvelopeWalk& _walk;
    std::int64_t _left;
    std::size_t _maxIdSize;
    std::vector<Piece>& _pieces;
    const char* _readableEnd;
};

std::optional<PackedRequest> ReadPackedRequest(ByteView payload, int maxFields) {
    using Message = Dto::ClientToServer;
    PackedRequest packed;
    int payloadCase = 0;
    std::int64_t left = maxFields;
    const auto reach = ForEachField(AsText(payload), left, [&](const Field& field) {
        if (field.Wire != Delimited || (field.Number != Message::kRequestUncompressedFieldNumber &&
                                        field.Number != Message::kRequestCompressedFieldNumber)) {
            return Reach::Whole;
        }
        if (std::exchange(payloadCase, field.Number) != field.Number) {
            packed = {.IsCompressed = field.Number == Message::kRequestCompressedFieldNumber};
        }
        if (!packed.IsCompressed) {
            packed.Envelope.append(field.Content);
            return Reach::Whole;
        }
        using Compressed = Dto::Compressed;
        return ForEachField(field.Content, left, [&](const Field& part) {
            if (part.Number == Compressed::kUncompressedSizeFieldNumber && part.Wire == Varint) {
                packed.UncompressedSize = static_cast<std::int32_t>(part.Value);
            } else if (part.Number == Compressed::kBytesFieldNumber && part.Wire == Delimited) {
                packed.Envelope.assign(part.Content);
            } else if (part.Number == Compressed::kRequestIdFieldNumber && part.Wire == Delimited) {
                packed.RequestId.assign(part.Content);
            }
            return Reach::Whole;
        });
    });
    if (reach == Reach::PastBound) {
        packed.IsWithin = false;
        return packed;
    }
    return reach == Reach::Whole && payloadCase != 0 ? std::optional(std::move(packed)) : std::nullopt;
}

std::optional<RequestOutline> ReadOutline(ByteView envelope) {
    using Envelope = Dto::RequestEnvelope;
    const auto& request = *FieldsByNumber::Of(Dto::Request::descriptor());
    RequestOutline outline;
    std::int64_t any = INT64_MAX;
    const auto reach = ForEachField(AsText(envelope), any, [&](const Field& field) {
        if (field.Wire != Delimited) {
            return Reach::Whole;
        }
        if (field.Number == Envelope::kRequestIdFieldNumber) {
            outline.RequestId.assign(field.Content);
        } else if (field.Number == Envelope::kRequestFieldNumber) {
            outline.HasRequest = true;
            return ForEachField(
                field.Content, any,
                [&](const Field& member) {
                    const auto* kind = request.Find(member.Number);
                    if (member.Wire == Delimited && kind && kind->containing_oneof()) {
                        // Another case in between clears the one before.
                        outline.KindSize =
                            (std::exchange(outline.Kind, member.Number) == member.Number ? outline.KindSize : 0) +
                            member.Content.size();
                    }
                    return Reach::Whole;
                },
                1);
        }
        return Reach::Whole;
    });
    return reach == Reach::Whole ? std::optional(std::move(outline)) : std::nullopt;
}

std::optional<RequestOutline> ReadOutlineWithin(ByteView envelope, int maxFields, bool& isWithin) {
    RequestOutline outline;
    std::int64_t left = maxFields;
    const auto reach = OutlineLevel(*Dto::RequestEnvelope::descriptor(), AsText(envelope), left, outline);
    isWithin = reach == Reach::Whole;
    return reach == Reach::NoEncoding ? std::nullopt : std::optional(std::move(outline));
}

RequestOutline ReadOutlineOfFirst(ByteView first, int maxFields) {
    using Envelope = Dto::RequestEnvelope;
    const auto& request = *FieldsByNumber::Of(Dto::Request::descriptor());
    RequestOutline outline;
    // A delimited field's key and size, whether or not its content is all there; any other field whole.
    const auto next = [&](std::string_view& input, Field& field) {
        std::uint64_t tag = 0;
        auto rest = input;
        if (!ReadVarint(rest, tag) || (tag & 7) != Delimited) {
            return ReadField(input, field) && field.Wire != StartGroup && field.Wire != EndGroup;
        }
        std::uint64_t size = 0;
        if (!ReadVarint(rest, size) || (tag >> 3) == 0 || (tag >> 3) > FieldDescriptor::kMaxNumber) {
            return false;
        }
        field = {.Number = static_cast<int>(tag >> 3), .Wire = Delimited, .Value = size};
        field.Content = rest.substr(0, std::min<std::uint64_t>(size, rest.size()));
        input = rest.substr(field.Content.size());
        return true;
    };
    auto input = AsText(first);
    Field field;
    for (int left = maxFields; left > 0 && next(input, field); --left) {
        const bool isWhole = field.Content.size() == field.Value;
        if (field.Wire == Delimited && field.Number == Envelope::kRequestIdFieldNumber && isWhole) {
            outline.RequestId.assign(field.Content);
        } else if (field.Wire == Delimited && field.Number == Envelope::kRequestFieldNumber) {
            outline.HasRequest = true;
            auto members = field.Content;
            Field member;
            while (--left > 0 && next(members, member)) {
                const auto* kind = request.Find(member.Number);
                if (member.Wire == Delimited && kind && kind->containing_oneof()) {
                    outline.KindSize =
                        (std::exchange(outline.Kind, member.Number) == member.Number ? outline.KindSize : 0) +
                        member.Value;
                }
            }
        }
        if (!isWhole) {
            break;
        }
    }
    return outline;
}

bool HasFieldsWithin(const Descriptor& type, ByteView bytes, int maxFields, bool* leavesOut) {
    auto input = AsText(bytes);
    std::int64_t left = maxFields;
    bool any = false;
    const auto within = Walk(&type, input, left, 0, any);
    if (leavesOut) {
        *leavesOut = any;
    }
    return within;
}

std::string FieldsReadOf(const Descriptor& type, ByteView bytes) {
    return ReadFields().Of(type, AsText(bytes));
}

std::optional<EnvelopeWalk> EnvelopeWalk::Of(ByteView envelope, int maxFields, std::size_t maxIdSize) {
    return OfFirst(envelope, envelope.size(), maxFields, maxIdSize);
}

std::optional<EnvelopeWalk> EnvelopeWalk::OfFirst(ByteView envelope, std::size_t readable, int maxFields,
                                                  std::size_t maxIdSize) {
    // Once warm, a request allocates nothing for its pieces unless it leaves something out.
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    EnvelopeWalk walk;
    walk._bytes = AsText(envelope);
    if (!Walker(walk, maxFields, maxIdSize, pieces, std::min(readable, envelope.size())).Envelope(walk._bytes)) {
        return std::nullopt;
    }
    if (walk._isWithin && readable < envelope.size()) {
        // Within the bound so far, but the fields that it passed over unread are not at hand to be built.
        walk._isCut = true;
        walk._needed = envelope.size();
        walk._isWithin = false;
    }
    if (walk._isWithin && walk._leavesOut) {
        walk._pieces.assign(pieces.begin(), pieces.end());
    }
    return walk;
}

std::string EnvelopeWalk::FieldsRead() const {
    if (!_leavesOut) {
        return std::string(_bytes);
    }
    std::string output;
    output.reserve(_size);
    for (const auto& piece : _pieces) {
        if (piece.Bytes) {
            output.append(piece.Bytes, piece.Size);
        } else {
            AppendVarint(output, (std::uint64_t(piece.Number) << 3) | Delimited);
            AppendVarint(output, piece.Size);
        }
    }
    return output;
}

}  // namespace Korvath::Server
