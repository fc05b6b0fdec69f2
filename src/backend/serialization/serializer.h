#pragma once

#include <array>
#include <span>

#include "backend/common/log.h"
#include "backend/model/catalog/catalog_data.h"
#include "backend/model/player/snapshots.h"
#include "backend/model/records/transaction.h"
#include "platform/bytes.h"

// The domain's values as the bytes that the gateway carries. Any thread may call these.
//
// Reading gives a whole value or throws: `FormatException` for bytes that are not the message or lack a required part
// of it, and the model's own errors for a value that it refuses. Times come back at offset zero, and arrays of whole
// numbers as 64-bit. Text that is not UTF-8 is written with replacement characters.
namespace Korvath::Backend::Serializer {

[[nodiscard]] Bytes BundleToBytes(const ReadonlyBundle& bundle);
[[nodiscard]] ReadonlyBundle BundleFromBytes(ByteView bytes);

[[nodiscard]] Bytes EventsToBytes(std::span<const EventEnvelope> events);
/// When an item or a loot box was granted and when a task was added do not travel: they are the transaction's time.
[[nodiscard]] std::vector<EventEnvelope> EventsFromBytes(ByteView bytes, DateTime transactionTime);

[[nodiscard]] Bytes PlayerToBytes(const PlayerSnapshot& player);
/// The same bytes, in place of what `output` held, where a message's field can take them without a copy.
void PlayerToBytes(const PlayerSnapshot& player, std::string& output);
/// The size of `PlayerToBytes`, without writing them.
[[nodiscard]] std::size_t PlayerSize(const PlayerSnapshot& player);
[[nodiscard]] PlayerSnapshot PlayerFromBytes(ByteView bytes);

/// Writes exactly the progressions that the catalog holds; each needs a base, and its blueprints in the same catalog.
[[nodiscard]] Bytes CatalogToBytes(const CatalogData& catalog);
/// Derives the progressions from the blueprint ids when the message says nothing about them.
[[nodiscard]] CatalogData CatalogFromBytes(ByteView bytes);

[[nodiscard]] Bytes ProfileAttributesToBytes(const ProfileAttributes& attributes);
[[nodiscard]] ProfileAttributes ProfileAttributesFromBytes(ByteView bytes);

/// The message runtime reports what it meets, such as a text that is not UTF-8 before the read above mends it. From
/// this call on, the whole process's runtime writes each such line to `log` at the runtime's own level (a fatal one as
/// an error) and none to the standard error; a null log discards them.
void RouteRuntimeLog(std::shared_ptr<ILog> log);

}  // namespace Korvath::Backend::Serializer
