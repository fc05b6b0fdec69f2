#include <cstdlib>
#include <iostream>

#include "platform/files.h"
#include "targets.h"

// libFuzzer's entry points. KORVATH_FUZZ_TARGET names the target, whose seeds are written to the folder that
// KORVATH_FUZZ_SEEDS names. Without a target, they are listed.

namespace {

const Korvath::Fuzz::Target* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Korvath;
    const char* name = std::getenv("KORVATH_FUZZ_TARGET");
    for (const auto& target : Fuzz::Targets()) {
        if (!name) {
            std::cout << target.Name << '\n';
        } else if (target.Name == name) {
            chosen = &target;
        }
    }
    if (!chosen) {
        std::exit(name ? EXIT_FAILURE : EXIT_SUCCESS);
    }
    if (const char* folder = std::getenv("KORVATH_FUZZ_SEEDS")) {
        for (int index = 0; const auto& seed : chosen->Seeds()) {
            Files::Replace(std::filesystem::path(folder) / ("seed-" + std::to_string(index++)), AsText(seed));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chosen->Accepts({data, size});
    return 0;
}
