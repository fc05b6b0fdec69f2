#pragma once

#include <string_view>

// Gives every text one number for the life of the process, so that hot paths compare numbers. Any thread may use it.
namespace Korvath::Engine::NameTable {

/// The empty text is 0.
[[nodiscard]] int IdOf(std::string_view name);
/// Empty for a number that was never given out.
[[nodiscard]] std::string_view NameOf(int id);

}  // namespace Korvath::Engine::NameTable
