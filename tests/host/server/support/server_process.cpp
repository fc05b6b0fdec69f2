#include "host/server/support/server_process.h"

#include <csignal>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/common/ensure.h"
#include "platform/numbers.h"

namespace Korvath::Testing {

ServerProcess::ServerProcess(const std::filesystem::path& dataFolder, int port, const std::vector<std::string>& extra,
                             Rest rest) {
    const auto program = std::filesystem::canonical("/proc/self/exe").replace_filename("korvath-server");
    const auto portText = std::to_string(port);
    std::vector<const char*> arguments{program.c_str(), "--port", portText.c_str(), "--data-dir", dataFolder.c_str()};
    for (const auto& argument : extra) {
        arguments.push_back(argument.c_str());
    }
    arguments.push_back(nullptr);
    int ends[2];
    Backend::Ensure::That(pipe2(ends, O_CLOEXEC) == 0, "No pipe.");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const int error = posix_spawn(&_id, arguments[0], &actions, nullptr, const_cast<char**>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    _output = ends[0];
    Backend::Ensure::That(error == 0, "Can't start " + program.string());
    for (char letter = 0; read(_output, &letter, 1) == 1 && letter != '\n';) {
        FirstLine += letter;
    }
    if (rest == Rest::Unread) {
        return;
    }
    _reader = std::thread([this] {
        constexpr std::size_t Kept = 64 * 1024;
        char block[4096];
        for (ssize_t count; (count = read(_output, block, sizeof block)) > 0;) {
            _rest.append(block, static_cast<std::size_t>(count));
            if (_rest.size() > 2 * Kept) {
                _rest.erase(0, _rest.size() - Kept);
            }
        }
    });
}

ServerProcess::~ServerProcess() {
    if (_id != 0) {
        Stop(SIGKILL);
    }
    // The reader ends once every end of the pipe that the program held is closed.
    if (_reader.joinable()) {
        _reader.join();
    }
    close(_output);
    if (!_rest.empty()) {
        std::cerr << "korvath-server wrote:\n" << _rest << '\n';
    }
}

int ServerProcess::Port() const {
    return Numbers::ParseInt(FirstLine.substr(FirstLine.rfind(':') + 1));
}

std::int64_t ServerProcess::PeakMemory() const {
    return StatusBytes("VmHWM:");
}

std::int64_t ServerProcess::Memory() const {
    return StatusBytes("VmRSS:");
}

std::int64_t ServerProcess::StatusBytes(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(_id) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name)) {
            return std::stoll(line.substr(name.size())) * 1024;
        }
    }
    return 0;
}

int ServerProcess::Stop(int signal) {
    int status = 0;
    // A frozen program takes no signal but the kill until it goes on, and would never end. It is let go on only when
    // frozen: a continue that comes while a program ends under the leak checker, which stops each of its threads to
    // look at their memory, takes back a stop that the checker then waits on for good.
    if (std::exchange(_isFrozen, false)) {
        kill(_id, SIGCONT);
    }
    kill(_id, signal);
    waitpid(std::exchange(_id, 0), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Freeze(bool isFrozen) {
    _isFrozen = isFrozen;
    kill(_id, isFrozen ? SIGSTOP : SIGCONT);
}

}  // namespace Korvath::Testing
