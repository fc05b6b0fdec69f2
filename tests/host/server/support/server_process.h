#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace Korvath::Testing {

/// The program that lies beside this one, on a free port unless it is given one.
class ServerProcess {
public:
    /// What becomes of the program's output after its first line.
    enum class Rest { Read, Unread };

    /// On that port, when it is not 0, and with those arguments besides. Output left unread fills its pipe, as for a
    /// parent that has no more use for it, and the program then waits on each write.
    explicit ServerProcess(const std::filesystem::path& dataFolder, int port = 0,
                           const std::vector<std::string>& arguments = {}, Rest rest = Rest::Read);
    ~ServerProcess();

    [[nodiscard]] int Port() const;
    /// The most memory that the program has held at once, in bytes.
    [[nodiscard]] std::int64_t PeakMemory() const;
    /// The memory that the program holds now, in bytes.
    [[nodiscard]] std::int64_t Memory() const;

    /// The exit code, or -1 when the signal killed it. Signal 0 only waits. A frozen program goes on to take it.
    int Stop(int signal);
    /// Halts the program where it stands, or lets it go on: its connections stay open, and what they bring waits.
    void Freeze(bool isFrozen);

    std::string FirstLine;

private:
    /// A size in bytes that the system tells of the program, by the name of its line ("VmHWM:").
    [[nodiscard]] std::int64_t StatusBytes(const std::string& name) const;

    pid_t _id = 0;
    bool _isFrozen = false;
    int _output = -1;
    /// What the program wrote after its first line (a sanitizer's report, say), its last 64 KiB or more, told to
    /// the test's own error output when the program is gone.
    std::string _rest;
    /// Reads the program's output for as long as it writes, so that it never waits on a full pipe.
    std::thread _reader;
};

}  // namespace Korvath::Testing
