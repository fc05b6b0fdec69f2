#include <gmock/gmock.h>

#include "platform/thread_pool.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    Korvath::ThreadPool::Shared().Drain();
    return status;
}
