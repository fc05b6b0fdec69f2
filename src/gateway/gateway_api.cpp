#include "gateway/gateway_api.h"

#include <fmt/core.h>

#include "backend/serialization/serializer.h"
#include "gateway/protocol/conversions.h"

namespace Korvath::Gateway {

using namespace Backend;
using Serializer::SetId;
using Serializer::WireText;
using Success = Dto::Response::Success;
using namespace ToModelConversions;

static const Success& SuccessOf(const Dto::Response& response, const RequestId& requestId, ILog& log) {
    if (response.has_error()) {
        log.Message(LogLevel::Debug, fmt::format("Report error for failed result (request_id={})", requestId.Value()));
        std::rethrow_exception(ReconstructException(response.error()));
    }
    if (!response.has_success()) {
        ThrowUnsupportedResponse(response);
    }
    log.Message(LogLevel::Debug, fmt::format("Apply transform for success result (request_id={})", requestId.Value()));
    return response.success();
}

GatewayApi::GatewayApi(IGatewayClient& client, const IJsonSerializer& jsonSerializer)
    : _log(LogManager::Create<GatewayApi>()),
      _client(client),
      _toDto(CustomCommandEncoder(jsonSerializer)),
      _jsonSerializer(jsonSerializer) {}

template <typename Build, typename Read>
auto GatewayApi::Call(const RequestIdSource& nextId, Build build, Read read, std::string_view buildFailureLog) {
    using Result = Future<std::invoke_result_t<Read, const Success&>>;
    Dto::Request request;
    Option<RequestId> requestId;
    try {
        build(request);
        requestId = Some(nextId ? nextId() : RequestId::Generate());
    } catch (...) {
        if (!buildFailureLog.empty()) {
            LogBuildFailure(buildFailureLog, nextId);
        }
        return Result::Fail(std::current_exception());
    }
    try {
        return DoRequest(*requestId, request)
            .MapR(Execute::OnSystemThreadPool, [requestId = *requestId, log = _log, read](const ResponsePtr& response) {
                return read(SuccessOf(*response, requestId, *log));
            });
    } catch (...) {
        return Result::Fail(std::current_exception());
    }
}

void GatewayApi::LogBuildFailure(std::string_view operation, const RequestIdSource& nextId) const {
    const auto error = std::current_exception();
    std::string id = "(none)";
    try {
        if (nextId) {
            id = nextId().Value();
        }
    } catch (...) {
        // The id source that failed the request may fail again; the failure itself is what matters.
    }
    _log->Error(fmt::format("Error in {} (request_id={})\n{}", operation, id, Describe(error)));
}

Future<ResponsePtr> GatewayApi::DoRequest(const RequestId& requestId, const Dto::Request& request) {
    try {
        return _client.HandleF(requestId, request, RequestTimeout);
    } catch (...) {
        _log->Error(fmt::format("Error in DoRequest<T> (request_id={})\n{}", requestId.Value(),
                                Describe(std::current_exception())));
        throw;
    }
}

Future<DateTimeOffset> GatewayApi::GetCurrentTimeF(const RequestIdSource& nextId) {
    return Call(
        nextId, [](Dto::Request& request) { request.mutable_get_current_time(); },
        [](const Success& success) {
            const auto& answer = REQUIRED(success, get_current_time);
            return DateTimeOffset{Serializer::ToModel(REQUIRED(answer, current_time))};
        },
        "GetCurrentTimeAsync");
}

Future<IAuthResult> GatewayApi::AuthF(const Factors& factors, const ReadonlyBundle& parameters,
                                      const Option<ProfileAttributes>& profileAttributes, bool bindDisabled,
                                      const RequestIdSource& nextId) {
    const auto build = [&](Dto::Request& request) {
        auto& auth = *request.mutable_auth();
        *auth.mutable_factors() = ToDtoConversions::ToDto(factors);
        auth.set_bind_disabled(bindDisabled);
        *auth.mutable_parameters() = ToDtoConversions::ToDto(parameters);
        if (profileAttributes) {
            *auth.mutable_profile_attributes() = ToDtoConversions::ToDto(*profileAttributes);
        }
    };
    return Call(nextId, build, [factors](const Success& success) { return ToModel(REQUIRED(success, auth), factors); });
}

Future<std::vector<CatalogPart>> GatewayApi::GetCatalogPartsF(const std::vector<KnownCatalogPart>& known,
                                                              const RequestIdSource& nextId) {
    return GetCatalogPartsF(None, known, nextId);
}

Future<std::vector<CatalogPart>> GatewayApi::GetCatalogPartsF(const Option<CatalogVersion>& version,
                                                              const std::vector<KnownCatalogPart>& known,
                                                              const RequestIdSource& nextId) {
    const auto build = [&](Dto::Request& request) {
        auto& parts = *request.mutable_get_catalog_parts();
        if (version) {
            *parts.mutable_version() = ToDtoConversions::ToDto(*version);
        }
        for (const auto& part : known) {
            auto& dto = *parts.add_known();
            SetId(dto.mutable_id(), part.Id);
            SetId(dto.mutable_version(), part.Version);
        }
    };
    return Call(nextId, build, [](const Success& success) { return ToModel(REQUIRED(success, get_catalog_parts)); });
}

Future<PlayerSnapshotVersioned> GatewayApi::GetPlayerF(const RequestIdSource& nextId) {
    return Call(
        nextId, [](Dto::Request& request) { request.mutable_get_player(); },
        [](const Success& success) { return ToModel(REQUIRED(success, get_player)); });
}

Future<Transaction> GatewayApi::ExecuteF(const ICommand& command, const TransactionId& transactionId,
                                         const RequestIdSource& nextId) {
    const auto build = [&](Dto::Request& request) {
        auto& execute = *request.mutable_execute_command();
        execute.set_transactionid(WireText(transactionId.Value()));
        *execute.mutable_command() = _toDto.ToDto(command);
    };
    return Call(nextId, build, [](const Success& success) { return ToModel(REQUIRED(success, execute_command)); });
}

Future<std::vector<CatalogPartExternal>> GatewayApi::GetCatalogUpdatesF(CatalogVersion known,
                                                                        const RequestIdSource& nextId) {
    return Call(
        nextId, [&](Dto::Request& request) { request.mutable_get_catalog_updates()->set_version(known.Value()); },
        [](const Success& success) { return ToModel(REQUIRED(success, get_catalog_updates)); });
}

Task<GameResultWithProcessingTransactionResults> GatewayApi::SaveGameResult(const GameId& gameId,
                                                                            const GameParticipants& participants,
                                                                            const IJsonRecord& statistics,
                                                                            const RequestIdSource& nextId) {
    return SaveGameResultF(gameId, participants, statistics, nextId).ToTask(Execute::OnSystemThreadPool);
}

Future<GameResultWithProcessingTransactionResults> GatewayApi::SaveGameResultF(const GameId& gameId,
                                                                               const GameParticipants& participants,
                                                                               const IJsonRecord& statistics,
                                                                               const RequestIdSource& nextId) {
    const auto build = [&](Dto::Request& request) {
        auto& save = *request.mutable_save_game_result();
        SetId(save.mutable_game_id(), gameId);
        save.set_statistics_type_name(WireText(ShortTypeName(statistics.TypeFullName())));
        save.set_statistics_json(WireText(_jsonSerializer.Serialize(statistics)));
        for (const auto& [id, snapshot] : participants) {
            auto& participant = *save.add_participants();
            SetId(participant.mutable_id(), id);
            participant.set_data(std::string(AsText(Serializer::PlayerToBytes(snapshot))));
        }
    };
    return Call(nextId, build, GameResultsFromResponse);
}

Task<IFindGameResult> GatewayApi::FindGameAsync(const LobbyId& lobbyId, const ReadonlyBundle& attributes,
                                                const RequestIdSource& nextId) {
    return FindGameF(lobbyId, attributes, nextId).ToTask(Execute::OnSystemThreadPool);
}

Future<IFindGameResult> GatewayApi::FindGameF(const LobbyId& lobbyId, const ReadonlyBundle& attributes,
                                              const RequestIdSource& nextId) {
    const auto build = [&](Dto::Request& request) {
        *request.mutable_find_game()->mutable_lobby_id() = ToDtoConversions::ToDto(lobbyId);
        *request.mutable_find_game()->mutable_attributes() = ToDtoConversions::ToDto(attributes);
    };
    return Call(nextId, build, [](const Success& success) { return ToModel(REQUIRED(success, find_game)); });
}

}  // namespace Korvath::Gateway
