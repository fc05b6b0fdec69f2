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
        EXPECT_TRUE(gate.TryPutOut()) << "out already";
        EXPECT_FALSE(gate.IsBeingAnswered());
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
    constexpr int Rounds = 20'000;
    std::vector<AnswerGate> gates(Rounds);
    std::vector<char> begun(Rounds);
    std::vector<char> putOut(Rounds);
    std::barrier meet(2);
    std::thread worker([&] {
        for (int i = 0; i < Rounds; ++i) {
            meet.arrive_and_wait();
            begun[i] = gates[i].TryBegin();
        }
    });
    for (int i = 0; i < Rounds; ++i) {
        meet.arrive_and_wait();
        putOut[i] = gates[i].TryPutOut();
    }
    worker.join();

    int both = 0;
    int neither = 0;
    for (int i = 0; i < Rounds; ++i) {
        both += begun[i] && putOut[i];
        neither += !begun[i] && !putOut[i];
    }
    EXPECT_EQ(both, 0);
    EXPECT_EQ(neither, 0);
}

}  // namespace
}  // namespace Korvath::Server
