#pragma once

#include "backend/model/catalog/catalog.h"
#include "gateway/gateway_client.h"
#include "gateway/models.h"
#include "gateway/protocol/to_dto_conversions.h"

namespace Korvath::Gateway {

/// Writes the bodies of commands and of game statistics.
class IJsonSerializer {
public:
    virtual ~IJsonSerializer() = default;
    [[nodiscard]] virtual std::string Serialize(const Backend::IJsonRecord& value) const = 0;
};

/// Gives the id of the next request. With an empty source, every request gets a random id.
using RequestIdSource = std::function<Backend::RequestId()>;

/// The operations that the sandbox needs. They never throw: the future fails with the client's error, with
/// `ServerException`, `PlayerNotFoundException` or `PurchaseVerificationException`, or for an incomplete answer.
class IGatewayApi {
public:
    virtual ~IGatewayApi() = default;

    [[nodiscard]] virtual Backend::Future<DateTimeOffset> GetCurrentTimeF(const RequestIdSource& nextId = {}) = 0;
    [[nodiscard]] virtual Backend::Future<IAuthResult> AuthF(
        const Factors& factors, const Backend::ReadonlyBundle& parameters,
        const Backend::Option<Backend::ProfileAttributes>& profileAttributes, bool bindDisabled,
        const RequestIdSource& nextId = {}) = 0;
    /// The parts to add to the known ones, or to put in their place.
    [[nodiscard]] virtual Backend::Future<std::vector<Backend::CatalogPart>> GetCatalogPartsF(
        const std::vector<KnownCatalogPart>& known, const RequestIdSource& nextId = {}) = 0;
    [[nodiscard]] virtual Backend::Future<Backend::PlayerSnapshotVersioned> GetPlayerF(
        const RequestIdSource& nextId = {}) = 0;
    [[nodiscard]] virtual Backend::Future<Backend::Transaction> ExecuteF(const Backend::ICommand& command,
                                                                         const Backend::TransactionId& transactionId,
                                                                         const RequestIdSource& nextId = {}) = 0;
    /// Links to the parts that are newer than the version.
    [[nodiscard]] virtual Backend::Future<std::vector<CatalogPartExternal>> GetCatalogUpdatesF(
        Backend::CatalogVersion known, const RequestIdSource& nextId = {}) = 0;
};

/// The gateway's operations in the game's own types. Any thread may call them. Arguments are read before a call
/// returns, answers are converted on the thread pool, and nothing is retried.
class GatewayApi final : public IGatewayApi {
public:
    static constexpr std::string_view TypeName = "Orvane.Gateway.Client.GatewayApi";
    static constexpr TimeSpan RequestTimeout{30 * TimeSpan::TicksPerSecond};

    /// Both must outlive this. Requests in flight may outlive all three.
    GatewayApi(IGatewayClient& client, const IJsonSerializer& jsonSerializer);

    Backend::Future<DateTimeOffset> GetCurrentTimeF(const RequestIdSource& nextId = {}) override;
    Backend::Future<IAuthResult> AuthF(const Factors& factors, const Backend::ReadonlyBundle& parameters,
                                       const Backend::Option<Backend::ProfileAttributes>& profileAttributes,
                                       bool bindDisabled, const RequestIdSource& nextId = {}) override;
    Backend::Future<std::vector<Backend::CatalogPart>> GetCatalogPartsF(const std::vector<KnownCatalogPart>& known,
                                                                        const RequestIdSource& nextId = {}) override;
    [[nodiscard]] Backend::Future<std::vector<Backend::CatalogPart>> GetCatalogPartsF(
        const Backend::Option<Backend::CatalogVersion>& version, const std::vector<KnownCatalogPart>& known,
        const RequestIdSource& nextId);
    Backend::Future<Backend::PlayerSnapshotVersioned> GetPlayerF(const RequestIdSource& nextId = {}) override;
    Backend::Future<Backend::Transaction> ExecuteF(const Backend::ICommand& command,
                                                   const Backend::TransactionId& transactionId,
                                                   const RequestIdSource& nextId = {}) override;
    Backend::Future<std::vector<CatalogPartExternal>> GetCatalogUpdatesF(Backend::CatalogVersion known,
                                                                         const RequestIdSource& nextId = {}) override;

    Task<Backend::GameResultWithProcessingTransactionResults> SaveGameResult(
        const Backend::GameId& gameId, const Backend::GameParticipants& participants,
        const Backend::IJsonRecord& statistics, const RequestIdSource& nextId = {});
    [[nodiscard]] Backend::Future<Backend::GameResultWithProcessingTransactionResults> SaveGameResultF(
        const Backend::GameId& gameId, const Backend::GameParticipants& participants,
        const Backend::IJsonRecord& statistics, const RequestIdSource& nextId = {});

    Task<IFindGameResult> FindGameAsync(const Backend::LobbyId& lobbyId, const Backend::ReadonlyBundle& attributes,
                                        const RequestIdSource& nextId = {});
    [[nodiscard]] Backend::Future<IFindGameResult> FindGameF(const Backend::LobbyId& lobbyId,
                                                             const Backend::ReadonlyBundle& attributes,
                                                             const RequestIdSource& nextId = {});

private:
    /// Sends the request that `build` fills, and gives what `read` makes of a successful answer. A request that cannot
    /// be made fails the future, and is logged under the operation's name when one is given.
    template <typename Build, typename Read>
    auto Call(const RequestIdSource& nextId, Build build, Read read, std::string_view buildFailureLog = {});
    /// Within a handler of the failure.
    void LogBuildFailure(std::string_view operation, const RequestIdSource& nextId) const;
    [[nodiscard]] Backend::Future<ResponsePtr> DoRequest(const Backend::RequestId& requestId,
                                                         const Dto::Request& request);

    const std::shared_ptr<Backend::ILog> _log;
    IGatewayClient& _client;
    const ToDtoConversions _toDto;
    const IJsonSerializer& _jsonSerializer;
};

}  // namespace Korvath::Gateway
