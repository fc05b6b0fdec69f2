/*
 * Reads a whole file or package entry into memory on the shared thread pool. The reader and its
 * job share one `State`: the job fills `Content` or `Error` and raises `IsDone` last, while the
 * owner polls the atomics. `Content` and `Error` have no lock, so the owner may touch them only
 * after `IsDone`.
 */
#include "engine/assets/url_reader.h"

#include <atomic>
#include <filesystem>
#include <fstream>

#include <fmt/core.h>

#include "engine/assets/package_entry.h"
#include "platform/errors.h"
#include "platform/thread_pool.h"

namespace Korvath::Engine {
namespace {

constexpr std::string_view FileScheme = "file://";
constexpr std::size_t BlockSize = 64 * 1024;

}  // namespace

struct UrlReader::State {
    std::string Url;
    ThreadPriority Priority;
    std::atomic<bool> IsDone = false;
    std::atomic<bool> IsAbandoned = false;
    std::atomic<float> Progress = 0;
    std::string Error;
    Bytes Content;

    void Run() {
        try {
            if (const auto entry = PackageEntry::Parse(Url)) {
                PackageEntryReader reader(*entry);
                ReadBlocks(reader.Size(), [&](void* block) { return std::int64_t(reader.Read(block, BlockSize)); });
            } else if (Url.starts_with(FileScheme)) {
                ReadFile(Url.substr(FileScheme.size()));
            } else {
                throw IOException("it is neither a file nor a package entry");
            }
        } catch (const std::exception& error) {
            Error = fmt::format("Cannot read '{}': {}", Url, error.what());
        }
        // Comes last, because this atomic store publishes `Error` and `Content` to the thread that
        // sees it.
        IsDone = true;
    }

    void ReadFile(const std::string& path) {
        // Throws for a missing file, which `Run` turns into `Error`.
        const auto size = std::filesystem::file_size(path);
        std::ifstream file(path, std::ios::binary);
        ReadBlocks(size, [&](void* block) {
            file.read(static_cast<char*>(block), BlockSize);
            // A short last block sets the stream's fail bit but keeps its count; the next read
            // then yields 0 and ends the loop.
            return file.bad() || !file.is_open() ? -1 : file.gcount();
        });
    }

    /// The announced size only scales the progress; memory grows with what really arrives.
    template <typename ReadBlock>
    void ReadBlocks(std::uint64_t announcedSize, ReadBlock readBlock) {
        while (!IsAbandoned) {
            const auto held = Content.size();
            Content.resize(held + BlockSize);
            const std::int64_t count = readBlock(Content.data() + held);
            if (count < 0) {
                throw IOException("its data is damaged or unreadable");
            }
            // Cuts the block back to what arrived. A file of 100,000 bytes takes three rounds:
            // 65,536, then 34,464, then 0.
            Content.resize(held + count);
            if (count == 0) {
                return;
            }
            // If 0 bytes were announced and some arrive, the division gives infinity, which is
            // capped at 1.
            Progress = std::min(static_cast<float>(Content.size()) / static_cast<float>(announcedSize), 1.0f);
            if (Priority < ThreadPriority::Normal) {
                std::this_thread::yield();
            }
        }
    }
};

UrlReader::UrlReader(std::string url, ThreadPriority priority) : _state(std::make_shared<State>()) {
    _state->Url = std::move(url);
    _state->Priority = priority;
    // The job holds the state itself, so the reader may be destroyed while it runs.
    ThreadPool::Shared().Post([state = _state] { state->Run(); });
}

UrlReader::~UrlReader() {
    // The job notices this between blocks; the destructor does not wait for it.
    _state->IsAbandoned = true;
}

bool UrlReader::IsDone() const {
    return _state->IsDone;
}

float UrlReader::Progress() const {
    return _state->Progress;
}

const std::string& UrlReader::Error() const {
    return _state->Error;
}

Bytes UrlReader::TakeBytes() {
    return std::move(_state->Content);
}

}  // namespace Korvath::Engine
