#include <gmock/gmock.h>

#include "platform/thread_pool.h"

// The standard library counts the holders of an exception, and of the message text that copies of a standard error
// share, in code that the thread sanitizer cannot see. So freeing one that crossed threads, which the thread that
// caught it last does as its catch block ends, would be reported as a race with its last reader.
extern "C" const char* __tsan_default_suppressions() {
    return "race:std::__exception_ptr::exception_ptr::_M_release\n"
           "race:std::runtime_error::~runtime_error\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    Korvath::ThreadPool::Shared().Drain();
    return status;
}
