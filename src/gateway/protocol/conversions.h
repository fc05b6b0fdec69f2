#pragma once

#include "backend/serialization/messages.h"
#include "gateway/gateway_api.h"
#include "gateway/protocol/to_dto_conversions.h"
#include "proto/gateway/request.pb.h"

// Between the gateway's messages and the model. Users link `gateway_proto` and `backend_serialization`.
//
// Reading gives a whole value or throws: an absent sub-message is never taken for its default. Identifiers and
// versions are written with `Serializer::SetId`.
namespace Korvath::Gateway {

/// From the gateway's messages to the model.
namespace ToModelConversions {

// clang-format off
inline Backend::PlayerId ToModel(const Dto::PlayerId& dto) { return Backend::PlayerId(dto.value()); }
inline Backend::GameId ToModel(const Dto::GameId& dto) { return Backend::GameId(dto.value()); }
inline Backend::TeamId ToModel(const Dto::TeamId& dto) { return Backend::TeamId(dto.value()); }
inline Backend::CatalogPartId ToModel(const Dto::CatalogPartId& dto) { return Backend::CatalogPartId(dto.value()); }
inline Backend::CatalogVersion ToModel(const Dto::CatalogVersion& dto) { return Backend::CatalogVersion(dto.value()); }
inline Backend::PlayerDataVersion ToModel(const Dto::PlayerDataVersion& dto) { return Backend::PlayerDataVersion(dto.value()); }
inline HostAndPort ToModel(const Dto::HostAndPort& dto) { return {dto.host(), dto.port()}; }
// clang-format on

[[nodiscard]] Backend::PlayerSnapshot ToModel(const Dto::Player& dto);
[[nodiscard]] Backend::ReadonlyBundle ToModel(const Dto::Bundle& dto);
[[nodiscard]] Backend::CatalogData ToModel(const Dto::CatalogData& dto);
[[nodiscard]] std::vector<Backend::EventEnvelope> ToModel(const Dto::Events& dto, DateTime transactionTime);
[[nodiscard]] Backend::Transaction ToModel(const Dto::Transaction& dto);
[[nodiscard]] Backend::GameMember ToModel(const Dto::Member& dto);
[[nodiscard]] Backend::Team ToModel(const Dto::Team& dto);
[[nodiscard]] Backend::PlayerGameResultScoreline ToModel(const Dto::PlayerGameResultsScoreline& dto);
[[nodiscard]] BoundFactors ToModel(const Dto::BoundFactors& dto);
/// The server only names kinds of factors: the values are those that the client presented.
[[nodiscard]] Factors ToModel(const Dto::FactorRefs& dto, const Factors& presented);

[[nodiscard]] IAuthResult ToModel(const Dto::AuthResponse& dto, const Factors& presented);
[[nodiscard]] Backend::PlayerSnapshotVersioned ToModel(const Dto::GetPlayerResponse& dto);
[[nodiscard]] Backend::Transaction ToModel(const Dto::ExecuteCommandResponse& dto);
[[nodiscard]] IFindGameResult ToModel(const Dto::FindGameResponse& dto);
[[nodiscard]] std::vector<Backend::CatalogPart> ToModel(const Dto::GetCatalogPartsResponse& dto);
[[nodiscard]] std::vector<CatalogPartExternal> ToModel(const Dto::GetCatalogUpdatesResponse& dto);

}  // namespace ToModelConversions

/// A saved result is answered as a request for a stored one is.
[[nodiscard]] Backend::GameResultWithProcessingTransactionResults GameResultsFromResponse(
    const Dto::Response::Success& success);

[[nodiscard]] std::exception_ptr ReconstructException(const Dto::Response::Error& error);
/// For a union that has no case set.
[[noreturn]] void ThrowUnsupportedResponse(const google::protobuf::Message& response);

}  // namespace Korvath::Gateway
