#pragma once

namespace Korvath::Server::LogInOneWrite {

/// The name under which SQLite opens files as the system does, except that what a commit writes into a write-ahead log,
/// a header and then a page for each frame, reaches the system in one write, before the log is synced, rather than in
/// two writes a frame. Every other use of the log (a read, its size, a truncation, a write elsewhere in it) hands what
/// is held over first, so the files read as they would without it, and nothing reaches the disk later than it would.
[[nodiscard]] const char* Layer();

}  // namespace Korvath::Server::LogInOneWrite
