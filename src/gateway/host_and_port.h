#pragma once

#include "backend/common/log.h"

namespace Korvath::Gateway {

struct HostAndPort {
    std::string Host;
    int Port = 0;

    [[nodiscard]] std::string ToString() const { return "Host=" + Host + ",Port=" + std::to_string(Port); }
    [[nodiscard]] Backend::LogPair ToLogPair() const { return {"host_and_port", ToString()}; }
    bool operator==(const HostAndPort&) const = default;
};

}  // namespace Korvath::Gateway
