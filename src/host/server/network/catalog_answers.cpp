#include "host/server/network/catalog_answers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "gateway/protocol/conversions.h"
#include "platform/bytes.h"

namespace Korvath::Server {

using namespace Backend;
using Serializer::SetId;
namespace Dto = Gateway::Dto;

namespace {

/// An answer of one part: joined, the entries of such answers are the entries of the answer that holds them all.
Dto::GetCatalogPartsResponse OnePart(const CatalogPartId& id, CatalogVersion version, std::string data) {
    Dto::GetCatalogPartsResponse answer;
    auto& part = *answer.add_parts();
    SetId(part.mutable_id(), id);
    SetId(part.mutable_version(), version);
    part.mutable_data()->set_data(std::move(data));
    return answer;
}

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

/// Appends the head of a field of number 1 whose `size` bytes are a nested message or a text: the answer's entries, an
/// entry's id and the id's text are all such fields.
void AppendFieldHead(std::string& bytes, std::size_t size) {
    // A tag of one byte, and a length of at most five.
    std::array<std::uint8_t, 1 + 5> head{};
    head[0] = WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
    const auto* end = CodedOutputStream::WriteVarint32ToArray(static_cast<std::uint32_t>(size), head.data() + 1);
    bytes.append(reinterpret_cast<const char*>(head.data()), end - head.data());
}

/// The bytes of such a field, its head included.
std::size_t FieldSize(std::size_t size) {
    return 1 + CodedOutputStream::VarintSize32(static_cast<std::uint32_t>(size)) + size;
}

}  // namespace

CatalogAnswers::CatalogAnswers(const Catalog& catalog) : _version(catalog.Version()) {
    // A part without an id writes only the fields that follow it.
    auto emptied =
        OnePart(CatalogPartId("gone"), _version, std::string(AsText(Serializer::CatalogToBytes(CatalogData::Empty()))));
    emptied.mutable_parts(0)->clear_id();
    _emptiedAfterId = emptied.parts(0).SerializeAsString();
    _parts.reserve(catalog.Parts().size());
    for (const auto& part : catalog.Parts()) {
        const auto answer = OnePart(part.Id(), _version, std::string(AsText(Serializer::CatalogToBytes(part))));
        _partAt.emplace(part.Id().Value(), _parts.size());
        _parts.push_back({part.Version(), answer.SerializeAsString()});
        _whole += _parts.back().Entry;
    }
}

std::string CatalogAnswers::PartsFor(std::vector<Held> held) const {
    if (held.empty()) {
        return _whole;
    }
    // The version held of each part of the catalog, and of each other part, where it was first named. The others are
    // told apart by sorting their names rather than by hash, so that no choice of names costs more than the sort.
    std::vector<std::optional<CatalogVersion>> heldParts(_parts.size());
    std::vector<std::size_t> others;
    others.reserve(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (const auto part = _partAt.find(held[i].first.Value()); part != _partAt.end()) {
            heldParts[part->second] = held[i].second;
        } else {
            others.push_back(i);
        }
    }
    // By name, and where the name is the same, in the order named.
    const auto name = [&](std::size_t i) { return std::string_view(held[i].first.Value()); };
    std::ranges::sort(others,
                      [&](std::size_t a, std::size_t b) { return std::pair(name(a), a) < std::pair(name(b), b); });
    std::vector<std::size_t> goneOrder;
    goneOrder.reserve(others.size());
    for (auto run = others.begin(); run != others.end();) {
        const auto& id = held[*run].first;
        const auto end = std::find_if(run, others.end(), [&](std::size_t i) { return held[i].first != id; });
        held[*run].second = held[*(end - 1)].second;
        goneOrder.push_back(*run);
        run = end;
    }
    std::ranges::sort(goneOrder);

    std::size_t size = _whole.size();
    for (const auto i : goneOrder) {
        size += FieldSize(FieldSize(FieldSize(held[i].first.Value().size())) + _emptiedAfterId.size());
    }
    std::string answer;
    answer.reserve(size);
    for (std::size_t i = 0; i < _parts.size(); ++i) {
        if (heldParts[i] != _parts[i].Version) {
            answer += _parts[i].Entry;
        }
    }
    // A client cannot drop a part, so one whose file is gone is emptied. Each such entry is its id beside what every
    // one of them holds after the id, so that it costs no more than writing its bytes.
    for (const auto i : goneOrder) {
        if (held[i].second != _version) {
            const auto id = Serializer::WireText(held[i].first.Value());
            const auto idSize = FieldSize(id.size());
            AppendFieldHead(answer, FieldSize(idSize) + _emptiedAfterId.size());
            AppendFieldHead(answer, idSize);
            AppendFieldHead(answer, id.size());
            answer += id;
            answer += _emptiedAfterId;
        }
    }
    return answer;
}

}  // namespace Korvath::Server
