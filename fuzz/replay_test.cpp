/*
 * Replays every fuzz target as an ordinary test, without a fuzzer: seeds must be read without an
 * exception, while cut seeds and stored findings may be refused but must not crash.
 */
#include <gtest/gtest.h>

#include "engine/asset_root.h"
#include "platform/files.h"
#include "targets.h"

namespace Korvath::Fuzz {
namespace {

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, ReadsItsSeedsAndSurvivesTheirHalvesAndPastFindings) {
    const auto& target = GetParam();
    for (const auto& seed : target.Seeds()) {
        EXPECT_NO_THROW(target.Read(seed)) << AsText(seed).substr(0, 60);
        // A seed of 5 bytes is cut to its first 2. The result is ignored, since refusing is as
        // good as accepting.
        target.Accepts(ByteView(seed).first(seed.size() / 2));
    }
    std::error_code none;
    const auto corpus = Engine::DefaultAssetRoot().parent_path() / "fuzz/corpus" / target.Name;
    // With an error code, a target that has no corpus folder gives an empty loop instead of an
    // exception.
    for (const auto& finding : std::filesystem::directory_iterator(corpus, none)) {
        target.Accepts(AsBytes(Files::Read(finding)));
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(Targets().begin(), Targets().end()),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace Korvath::Fuzz
