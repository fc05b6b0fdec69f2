/*
 * Drives an AnswerGate through orders of beginning, reserving, ending and putting out, first from
 * one thread and then from two. The first test takes a new gate for each sequence, since being out
 * is final. The second lets a worker thread and the test's own thread go for the same gate at
 * once, and counts the gates that both or neither of them won.
 */
#include "host/server/network/answer_gate.h"

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

namespace Korvath::Server {
namespace {

TEST(AnswerGateTest, AnAnswerBegunSparesItsConnectionAndAConnectionPutOutHasNoAnswerBegun) {
    {
        AnswerGate gate;
        ASSERT_TRUE(gate.TryBegin());
        EXPECT_FALSE(gate.TryPutOut()) << "while its answer is being made";
        EXPECT_TRUE(gate.IsBeingAnswered());
        gate.End();
        EXPECT_TRUE(gate.TryPutOut()) << "once its answer has been made";
        EXPECT_FALSE(gate.TryBegin()) << "after it is out";
    }
    {
        AnswerGate gate;
        ASSERT_TRUE(gate.TryPutOut());
        EXPECT_FALSE(gate.TryBegin());
        // True tells that the connection is out, not that this call put it out.
        EXPECT_TRUE(gate.TryPutOut()) << "out already";
        EXPECT_FALSE(gate.IsBeingAnswered());
    }
    {
        // Reserved for a later group, it is spared by room-making but not by its peer's leaving, which gives it up.
        AnswerGate gate;
        ASSERT_TRUE(gate.TryReserve());
        EXPECT_FALSE(gate.TryPutOut());
        EXPECT_TRUE(gate.IsBeingAnswered());
        EXPECT_TRUE(gate.TryPutOutLeft());
        EXPECT_FALSE(gate.TryBeginReserved());
    }
    {
        // Once its work has begun, the peer's leaving lets it finish.
        AnswerGate gate;
        ASSERT_TRUE(gate.TryReserve());
        ASSERT_TRUE(gate.TryBeginReserved());
        EXPECT_FALSE(gate.TryPutOutLeft());
        gate.End();
        EXPECT_TRUE(gate.TryPutOutLeft());
    }
    {
        // A peer that can no longer be answered is put out all the same, and its answer's end lets nothing begin.
        AnswerGate gate;
        ASSERT_TRUE(gate.TryBegin());
        gate.PutOut();
        gate.End();
        EXPECT_TRUE(gate.IsOut());
        EXPECT_FALSE(gate.TryBegin());
    }
}

TEST(AnswerGateTest, OfTheWorkerBeginningAnAnswerAndThePutOutThatSparesItExactlyOneWinsHoweverTheyMeet) {
    const struct {
        const char* Name;
        bool (*Prepare)(AnswerGate&);
        bool (*Begin)(AnswerGate&);
        bool (*PutOut)(AnswerGate&);
    } races[] = {
        {"an answer and room-making", [](AnswerGate&) { return true; },
         [](AnswerGate& gate) { return gate.TryBegin(); }, [](AnswerGate& gate) { return gate.TryPutOut(); }},
        {"a reserved answer and its peer's leaving", [](AnswerGate& gate) { return gate.TryReserve(); },
         [](AnswerGate& gate) { return gate.TryBeginReserved(); },
         [](AnswerGate& gate) { return gate.TryPutOutLeft(); }},
    };
    for (const auto& race : races) {
        constexpr int Rounds = 20'000;
        // A gate is used up by its round, so each round has its own. They are built in place and
        // the vector never grows, so a gate need not be copied or moved.
        std::vector<AnswerGate> gates(Rounds);
        for (auto& gate : gates) {
            // A failed assertion returns from the test, so this is done before the worker starts:
            // destroying a thread not yet joined would end the process.
            ASSERT_TRUE(race.Prepare(gate)) << race.Name;
        }
        std::vector<char> begun(Rounds);
        std::vector<char> putOut(Rounds);
        std::barrier meet(2);
        std::thread worker([&] {
            for (int i = 0; i < Rounds; ++i) {
                // Both loops must make the same number of rounds, as each arrival waits for the
                // other thread's.
                meet.arrive_and_wait();
                begun[i] = race.Begin(gates[i]);
            }
        });
        for (int i = 0; i < Rounds; ++i) {
            meet.arrive_and_wait();
            putOut[i] = race.PutOut(gates[i]);
        }
        // Only after the join may this thread read what the worker wrote to `begun`.
        worker.join();

        int both = 0;
        int neither = 0;
        for (int i = 0; i < Rounds; ++i) {
            both += begun[i] && putOut[i];
            neither += !begun[i] && !putOut[i];
        }
        EXPECT_EQ(both, 0) << race.Name;
        EXPECT_EQ(neither, 0) << race.Name;
    }
}

}  // namespace
}  // namespace Korvath::Server
