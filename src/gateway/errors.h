#pragma once

#include "platform/errors.h"

namespace Korvath::Gateway {

/// What the server puts into an error answer.
namespace ErrorCodes {
inline constexpr int InternalException = 1;
inline constexpr int InvalidRequest = 2;
inline constexpr int NotAuthenticated = 3;
inline constexpr int PlayerNotFound = 4;
}  // namespace ErrorCodes

/// The codes of the game's own failures, which travel in the same field.
namespace DomainErrorCodes {
inline constexpr int PurchaseVerificationError = 99001;
inline constexpr int TaskNotFound = 99002;
}  // namespace DomainErrorCodes

/// The peer sent a frame or a kind of message that is not supported.
KORVATH_EXCEPTION(ProtocolException, Exception);

/// The server answered with an error.
class ServerException : public Exception {
public:
    ServerException(int errorCode, const std::string& message) : Exception(message), _errorCode(errorCode) {}

    [[nodiscard]] int ErrorCode() const { return _errorCode; }
    [[nodiscard]] std::string_view TypeName() const override { return "ServerException"; }

private:
    int _errorCode;
};

/// The message with which everything that is pending fails when its connection ends.
inline constexpr char ClientWasDisconnected[] = "Client was disconnected.";

}  // namespace Korvath::Gateway
