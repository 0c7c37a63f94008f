// The tests run in a single-threaded apartment, as a host's user-interface
// thread does: the object's timer and windows belong to this thread.
#include <gtest/gtest.h>

#include "vantor/com.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const int rc = RUN_ALL_TESTS();
    CoUninitialize();
    return rc;
}
