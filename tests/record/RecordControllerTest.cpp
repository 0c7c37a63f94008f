// The record controller on its own: which log a call goes to while
// recordings start, fail to start and stop, and what a stop reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "record/RecordController.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The method names of a log's lines after its header, one a line.
std::string Methods(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::string line, names;
    if (!std::getline(in, line) || line != kRecordHeader) return "no header: " + line;
    while (std::getline(in, line)) names += line.substr(line.find(' ') + 1) + "\n";
    return names;
}

std::string TempPath(const char* name) { return ::testing::TempDir() + "vantor_recordcontroller_" + name + ".log"; }

TEST(RecordController, CallsGoToTheRunningLogWhateverStartsFail) {
    const std::string first = TempPath("first"), second = TempPath("second");
    {
        CRecordController recorder;
        EXPECT_FALSE(recorder.Recording());
        EXPECT_EQ(S_FALSE, recorder.Stop());
        ASSERT_EQ(S_OK, recorder.Start(first.c_str()));
        ASSERT_TRUE(recorder.Recording());
        recorder.Record(kRec_IVantor_Zoom, 0.5f);
        // A log that cannot be opened: the running one goes on.
        EXPECT_EQ(E_FAIL, recorder.Start((::testing::TempDir() + "no/such/dir/x.log").c_str()));
        ASSERT_TRUE(recorder.Recording());
        recorder.Record(kRec_IVantor_Pan, 1.0f, 2.0f);
        // A second log closes the first whole.
        ASSERT_EQ(S_OK, recorder.Start(second.c_str()));
        EXPECT_EQ("IVantor.Zoom 0.5\nIVantor.Pan 1 2\n", Methods(first));
        recorder.Record(kRec_IVantor4_StopMotion);
        // Going away without a stop closes the running log whole too.
    }
    EXPECT_EQ("IVantor4.StopMotion\n", Methods(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(RecordController, AStopReportsALogThatCouldNotBeWritten) {
    // /dev/full opens, and every write to it fails.
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
    CRecordController recorder;
    ASSERT_EQ(S_OK, recorder.Start("/dev/full"));
    recorder.Record(kRec_IVantor_Zoom, 0.5f);
    EXPECT_EQ(E_FAIL, recorder.Stop());
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(S_FALSE, recorder.Stop());
}

}  // namespace
