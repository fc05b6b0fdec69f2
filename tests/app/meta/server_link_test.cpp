/*
 * Runs the service loop on a thread of its own and checks that a pass that throws is reported once
 * and does not end the loop.
 */
#include "app/meta/server_link.h"

#include <atomic>

#include <gtest/gtest.h>

#include "platform/unhandled.h"
#include "support/waiting.h"

namespace Korvath::App {
namespace {

TEST(ServiceLoopTest, APassThatFailsIsReportedAndTheLinkIsStillServiced) {
    std::atomic<int> passes = 0;
    std::atomic<int> reported = 0;
    const auto reports = UnhandledErrors().Subscribe([&](const std::exception_ptr&) { ++reported; });
    {
        const std::jthread loop([&](const std::stop_token& stop) {
            RunServiceLoop(stop, [&] {
                if (++passes == 1) {
                    throw IOException("The socket broke.");
                }
            });
        });
        EXPECT_TRUE(Testing::Eventually([&] { return passes >= 3; })) << passes << " passes";
    }
    // Read after the block, where the jthread's destructor has asked the loop to stop and joined
    // it.
    EXPECT_EQ(reported, 1);
}

}  // namespace
}  // namespace Korvath::App
