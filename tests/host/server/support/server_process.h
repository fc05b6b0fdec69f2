#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace Korvath::Testing {

/// The program that lies beside this one, on a free port.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& dataFolder);
    ~ServerProcess();

    [[nodiscard]] int Port() const;
    /// The most memory that the program has held at once, in bytes.
    [[nodiscard]] std::int64_t PeakMemory() const;

    /// The exit code, or -1 when the signal killed it. Signal 0 only waits.
    int Stop(int signal);

    std::string FirstLine;

private:
    pid_t _id = 0;
    int _output = -1;
};

}  // namespace Korvath::Testing
