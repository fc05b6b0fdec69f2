#include "host/server/storage/log_in_one_write.h"

#include <cstddef>
#include <new>
#include <vector>

#include <sqlite3.h>

namespace Korvath::Server {

namespace {

/// A write-ahead log that holds what is written at its end until it is synced or used otherwise. SQLite counts a commit
/// as made only once the log is synced, so what it holds has reached the system by then, as it would have without it.
struct LogFile {
    /// Past these the bytes are handed over, so that a large transaction takes no more memory here. The system's layer
    /// takes no write of 128 KiB or more, as SQLite writes a page at most.
    static constexpr std::size_t MaxHeld = 64 * 1024;

    sqlite3_file Base;
    sqlite3_file* System;
    std::vector<unsigned char> Held;
    sqlite3_int64 HeldAt = 0;

    static LogFile& Of(sqlite3_file* file) { return *reinterpret_cast<LogFile*>(file); }

    int HandOver() {
        if (Held.empty()) {
            return SQLITE_OK;
        }
        const int status = System->pMethods->xWrite(System, Held.data(), static_cast<int>(Held.size()), HeldAt);
        // What failed to be written is not offered again: SQLite counts the commit as failed, as it would have done
        // had the write failed at once.
        Held.clear();
        return status;
    }
};

constexpr std::size_t SystemFileOffset =
    (sizeof(LogFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

int LogClose(sqlite3_file* file) {
    auto& log = LogFile::Of(file);
    const int handed = log.HandOver();
    const int closed = log.System->pMethods->xClose(log.System);
    log.~LogFile();
    return handed != SQLITE_OK ? handed : closed;
}

/// What the system's file answers once what is held has been handed over.
template <typename Use>
int AfterHandOver(sqlite3_file* file, const Use& use) {
    auto& log = LogFile::Of(file);
    const int status = log.HandOver();
    return status != SQLITE_OK ? status : use(*log.System);
}

int LogRead(sqlite3_file* file, void* data, int size, sqlite3_int64 at) {
    return AfterHandOver(file, [&](sqlite3_file& system) { return system.pMethods->xRead(&system, data, size, at); });
}

int LogWrite(sqlite3_file* file, const void* data, int size, sqlite3_int64 at) {
    auto& log = LogFile::Of(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto held = static_cast<sqlite3_int64>(log.Held.size());
    if (!log.Held.empty() && at == log.HeldAt + held &&
        log.Held.size() + static_cast<std::size_t>(size) <= LogFile::MaxHeld) {
        log.Held.insert(log.Held.end(), bytes, bytes + size);
        return SQLITE_OK;
    }
    return AfterHandOver(file, [&](sqlite3_file& system) {
        if (static_cast<std::size_t>(size) > LogFile::MaxHeld) {
            return system.pMethods->xWrite(&system, data, size, at);
        }
        log.HeldAt = at;
        log.Held.assign(bytes, bytes + size);
        return SQLITE_OK;
    });
}

int LogTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return AfterHandOver(file, [&](sqlite3_file& system) { return system.pMethods->xTruncate(&system, size); });
}

int LogSync(sqlite3_file* file, int flags) {
    return AfterHandOver(file, [&](sqlite3_file& system) { return system.pMethods->xSync(&system, flags); });
}

int LogFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return AfterHandOver(file, [&](sqlite3_file& system) { return system.pMethods->xFileSize(&system, size); });
}

int LogFileControl(sqlite3_file* file, int operation, void* argument) {
    return AfterHandOver(
        file, [&](sqlite3_file& system) { return system.pMethods->xFileControl(&system, operation, argument); });
}

int LogLock(sqlite3_file* file, int lock) {
    auto& system = *LogFile::Of(file).System;
    return system.pMethods->xLock(&system, lock);
}

int LogUnlock(sqlite3_file* file, int lock) {
    auto& system = *LogFile::Of(file).System;
    return system.pMethods->xUnlock(&system, lock);
}

int LogCheckReservedLock(sqlite3_file* file, int* isReserved) {
    auto& system = *LogFile::Of(file).System;
    return system.pMethods->xCheckReservedLock(&system, isReserved);
}

int LogSectorSize(sqlite3_file* file) {
    auto& system = *LogFile::Of(file).System;
    return system.pMethods->xSectorSize(&system);
}

int LogDeviceCharacteristics(sqlite3_file* file) {
    auto& system = *LogFile::Of(file).System;
    return system.pMethods->xDeviceCharacteristics(&system);
}

/// Only the database file itself is shared or mapped, never its log, so the log needs no more than the first methods.
constexpr sqlite3_io_methods LogMethods{
    .iVersion = 1,
    .xClose = LogClose,
    .xRead = LogRead,
    .xWrite = LogWrite,
    .xTruncate = LogTruncate,
    .xSync = LogSync,
    .xFileSize = LogFileSize,
    .xLock = LogLock,
    .xUnlock = LogUnlock,
    .xCheckReservedLock = LogCheckReservedLock,
    .xFileControl = LogFileControl,
    .xSectorSize = LogSectorSize,
    .xDeviceCharacteristics = LogDeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

int OpenFile(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* system = static_cast<sqlite3_vfs*>(vfs->pAppData);
    if ((flags & SQLITE_OPEN_WAL) == 0) {
        return system->xOpen(system, name, file, flags, outFlags);
    }
    auto* log = new (file) LogFile{};
    // Taken once, so that holding a commit's bytes never allocates, nor throws into SQLite.
    try {
        log->Held.reserve(LogFile::MaxHeld);
    } catch (const std::bad_alloc&) {
        log->~LogFile();
        file->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    log->System = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + SystemFileOffset);
    log->System->pMethods = nullptr;
    const int status = system->xOpen(system, name, log->System, flags, outFlags);
    if (status != SQLITE_OK) {
        if (log->System->pMethods) {
            log->System->pMethods->xClose(log->System);
        }
        log->~LogFile();
        file->pMethods = nullptr;
        return status;
    }
    log->Base.pMethods = &LogMethods;
    return SQLITE_OK;
}

}  // namespace

const char* LogInOneWrite::Layer() {
    static const char* const name = [] {
        static sqlite3_vfs layer = *sqlite3_vfs_find(nullptr);
        layer.pAppData = sqlite3_vfs_find(nullptr);
        layer.szOsFile = static_cast<int>(SystemFileOffset) + layer.szOsFile;
        layer.zName = "korvath-log-in-one-write";
        layer.xOpen = OpenFile;
        sqlite3_vfs_register(&layer, 0);
        return layer.zName;
    }();
    return name;
}

}  // namespace Korvath::Server
