// The input recorder through the public interfaces on the reference host: what
// a recording holds, line by line with the component's clock, and how it starts,
// stops and fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vantor_platform.h"
#include "record/RecordLog.h"
#include "reference/ReferenceHost.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace {

// Reads the bytes unchanged, in binary mode. A file that cannot be opened gives an empty string,
// which the line counts in the tests then catch.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at newlines and drops them. A text that ends in a newline gives no extra empty line, so a
// log of a header and two calls has three entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "clock Interface.Method" of a line, checked to parse.
std::string Head(const std::string& line) {
    RecordCall call;
    std::vector<char> storage(kRecordMaxString);
    // The storage ends with this function, so only the clock and the method number may leave it,
    // never a string argument.
    const char* pszError = nullptr;
    EXPECT_TRUE(ParseRecordLine(line.data(), line.size(), &call, storage.data(), storage.size(), &pszError)) << line << ": " << pszError;
    const RecordMethodInfo* p = GetRecordMethodInfo(call.iMethod);
    return std::to_string(call.uClock) + " " + p->pszInterface + "." + p->pszMethod;
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the time at 1000, the clock that calls made before the first advance must show.
        PlatformSetManualClock(TRUE, 1000);
        // The test's own name goes into the path, so tests do not overwrite each other's logs.
        path = ::testing::TempDir() + "vantor_recorder_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        v = vt::CreateVantor<IVantor2>();
        v4 = vt::Query<IVantor4>(v);
        ASSERT_TRUE(v4);
    }
    void TearDown() override {
        // Letting go of both pointers releases the component, which gives back its references to
        // the host and closes a log that is still open. Counting the references and removing the
        // file must come after that.
        v4 = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        PlatformSetManualClock(FALSE, 0);
        std::remove(path.c_str());
    }
    // Declared before the pointers, so it is destroyed after them and is still there when the
    // component lets go of it.
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
    std::string path;
};

TEST_F(Recorder, EveryInputCallOnceWithTheClockAndNoReads) {
    // Starts before the view is set, so the log also contains the call that connects the component
    // to its view.
    ASSERT_EQ(S_OK, v4->StartRecording(path.c_str()));
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    PlatformAdvanceClock(16);
    EXPECT_EQ(S_OK, v->Examine(0.25f, -0.5f, 0.0f));
    float f = 0.0f;
    EXPECT_EQ(S_OK, v->GetInterpolateCameraTime(&f));  // a read: not recorded
    PlatformAdvanceClock(4);
    // ZoomWindow calls ZoomWindowExt inside: only the outer call is input.
    EXPECT_EQ(S_OK, v->ZoomWindow(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(E_INVALIDARG, v->Zoom(NAN));  // refused calls are input too
    vt::TimerSink sink;
    auto utils = vt::Query<INavUtils>(v);
    EXPECT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    // The tick is logged as Vantor.Timer, with a clock of its own. The clock goes from 1000 by 16
    // and 4 to 1020, and the lines from the tick onwards carry 1040.
    vt::Tick();
    EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(E_INVALIDARG, v4->GoToBookmark("{\"not\":\"a bookmark\"}", 1));
    auto collision = vt::Query<INavCollision>(v);
    LONG lCollision = 0;
    (void)collision->Update(3, 4, &lCollision, nullptr);
    ASSERT_EQ(S_OK, v4->StopRecording());
    EXPECT_EQ(S_OK, v->Zoom(0.1f)) << "after the recording";
    // With nothing left to stop, the answer is S_FALSE, a success code, rather than an error.
    ASSERT_EQ(S_FALSE, v4->StopRecording());

    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(kRecordHeader, lines[0]);
    const std::vector<std::string> expected = {
        "1000 IVantor.SetView3DObjectInterface view",
        "1016 IVantor.Examine 0.25 -0.5 0",
        "1020 IVantor.ZoomWindow 0.25 0.25 0.75 0.75",
        "1020 IVantor.Zoom nan",
        "1020 INavUtils.RegisterInterestInTimer sink1",
        "1040 Vantor.Timer",
        "1040 INavUtils.UnregisterInterestInTimer sink1",
        "1040 IVantor4.GoToBookmark \"{\\\"not\\\":\\\"a bookmark\\\"}\" 1",
        "1040 INavCollision.Update 3 4 out null",
    };
    // One more line than expected, for the header. The check also fails if the read or the Zoom
    // made after the stop got into the log.
    ASSERT_EQ(expected.size() + 1, lines.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], lines[i + 1]);
        // The returned text is not needed; the call checks that the reader accepts the line as
        // well.
        Head(lines[i + 1]);
    }
}

TEST_F(Recorder, ManyCallsPastTheBufferAllArriveInOrder) {
    ASSERT_EQ(S_OK, v4->StartRecording(path.c_str()));
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // Advancing before each call gives every Pan its own clock: 1001 for the first, 1001 + i
        // for call i. A lost or swapped line can then be seen from its number.
        PlatformAdvanceClock(1);
        ASSERT_EQ(S_OK, v->Pan(static_cast<float>(i) * 1e-6f, 0.0f));
    }
    // Final release closes the log without StopRecording.
    v4 = nullptr;
    // Both pointers refer to the same component, so it is this second release that ends it and
    // gets the remaining lines written.
    v = nullptr;
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(static_cast<size_t>(n + 2), lines.size());
    for (int i = 0; i < n; i += 997) EXPECT_EQ(std::to_string(1001 + i) + " IVantor.Pan", Head(lines[static_cast<size_t>(i + 2)]));
    EXPECT_EQ(std::to_string(1000 + n) + " IVantor.Pan", Head(lines.back()));
}

TEST_F(Recorder, StartAndStopRefusals) {
    EXPECT_EQ(S_FALSE, v4->StopRecording());
    EXPECT_EQ(E_POINTER, v4->StartRecording(nullptr));
    EXPECT_EQ(E_INVALIDARG, v4->StartRecording(""));
    ASSERT_EQ(S_OK, v4->StartRecording(path.c_str()));
    EXPECT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    // A path that cannot be opened leaves the running recording alone.
    EXPECT_EQ(E_FAIL, v4->StartRecording((::testing::TempDir() + "no/such/dir/x.log").c_str()));
    // This call proves that the failed start did no damage: it must still arrive in the first log,
    // as its third line.
    EXPECT_EQ(S_OK, v->SetInterpolateCameraEnabled(0));
    // A new recording replaces the running one, which is closed complete.
    const std::string second = path + ".2";
    ASSERT_EQ(S_OK, v4->StartRecording(second.c_str()));
    EXPECT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v4->StopRecording());
    const std::vector<std::string> first = Lines(ReadFile(path));
    // The header and the two calls that succeeded while this log was open. The call made after the
    // switch belongs to the second log alone.
    ASSERT_EQ(3u, first.size());
    EXPECT_EQ("1000 IVantor.SetInterpolateCameraEnabled 1", first[1]);
    EXPECT_EQ("1000 IVantor.SetInterpolateCameraEnabled 0", first[2]);
    const std::vector<std::string> next = Lines(ReadFile(second));
    ASSERT_EQ(2u, next.size());
    EXPECT_EQ("1000 IVantor.SetAccelEnabled 1", next[1]);
    // TearDown removes only the fixture's own path, so the second log has to be removed here.
    std::remove(second.c_str());
}

TEST_F(Recorder, AFailedWriteIsReportedWhenTheRecordingStops) {
    // On Linux this device can be opened, but every write to it fails as if the disk were full.
    // The test is skipped where it does not exist.
    std::FILE* pFull = std::fopen("/dev/full", "wb");
    if (!pFull) GTEST_SKIP() << "no /dev/full";
    std::fclose(pFull);
    ASSERT_EQ(S_OK, v4->StartRecording("/dev/full"));
    // The call itself still succeeds, since trouble with the log must not change what the camera
    // methods return. The failure comes out at StopRecording.
    EXPECT_EQ(S_OK, v->SetAccelEnabled(1));
    EXPECT_EQ(E_FAIL, v4->StopRecording());
}

}  // namespace
