#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/model/catalog/catalog.h"

namespace Korvath::Server {

/// The answers to a client's catalog requests, written from bytes made once: the catalog is fixed for the server's
/// run, so each part's entry is written when the catalog loads, and an answer only joins the entries that it carries.
class CatalogAnswers {
public:
    /// A part that a client says it holds, in the order that it names them.
    using Held = std::pair<Backend::CatalogPartId, Backend::CatalogVersion>;

    explicit CatalogAnswers(const Backend::Catalog& catalog);

    /// The bytes of the catalog parts' answer to a client that holds `held`: each part of the catalog that it does not
    /// hold at the part's version, in the catalog's order, then, once each and in the order first named, each part it
    /// holds that the catalog has no longer, emptied, unless held at the catalog's version. All at the catalog's
    /// version. Of a part named more than once, the last version named counts.
    [[nodiscard]] std::string PartsFor(std::vector<Held> held) const;

private:
    struct Part {
        Backend::CatalogVersion Version;
        /// Its entry in the answer, as the answer writes it.
        std::string Entry;
    };

    Backend::CatalogVersion _version;
    std::vector<Part> _parts;
    std::unordered_map<std::string, std::size_t> _partAt;
    /// What an emptied part's entry holds after its id.
    std::string _emptiedAfterId;
    /// The answer to a client that holds nothing.
    std::string _whole;
};

}  // namespace Korvath::Server
