// Every input method of every interface, called once through the public
// interfaces while a recording runs, gives exactly its own line, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vantor_platform.h"
#include "record/RecordLog.h"
#include "reference/ReferenceHost.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace {

// Drives a single component object through a list of closures, one call each, while it records to
// a temporary file, then parses that file and compares the method ids with the list positions. The
// order of the list therefore matters as much as its content: entry i must be the method with id
// i. Reads run after each call, so a read that was recorded would push the line count past the
// number of calls. The results of the calls are ignored; only the lines they leave are checked.
TEST(RecorderCoverage, EveryInputMethodIsRecordedOnceAndNothingElse) {
    PlatformSetManualClock(TRUE, 500);
    refhost::CReferenceHost host;
    // The test moves the manual clock nowhere else: it stands at 500 and gains 10 each time the
    // host runs this callback, so recorded calls never depend on real time.
    host.SetFrameCallback([](LONG) { PlatformAdvanceClock(10); });
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    auto v = vt::CreateVantor<IVantor2>();
    // These interfaces are all queried from the one object behind v, which is why a recording
    // started through v4 is expected to hold calls made through any of them.
    auto v3 = vt::Query<IVantor3>(v);
    auto v4 = vt::Query<IVantor4>(v);
    auto v5 = vt::Query<IVantor5>(v);
    auto utils = vt::Query<INavUtils>(v);
    auto terrain = vt::Query<INavTerrain>(v);
    auto collision = vt::Query<INavCollision>(v);
    HWND hWnd = PlatformCreatePixelWindow(200, 200);
    // Registered and unregistered by two neighbouring entries of the list, so the registration is
    // undone before the sink goes out of scope.
    vt::TimerSink sink;
    // The closures capture these by reference and share them as scratch arguments; no value left
    // in them is checked.
    float p[3] = {0, 0, 0}, n[3], d = 0;
    float ray[3] = {0, 0, -1};
    LONG l = 0;
    // The pose agrees with itself: from eye (0,0,10) to target (0,0,0) is 10, the stated distance.
    const char* bookmark = "{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[0,0,10],\"target\":[0,0,0],"
                           "\"up\":[0,1,0],\"distance\":10,\"fov\":45}";
    // One call per recorded method, in the table's order, and a read between them
    // that must leave no line.
    const std::vector<std::function<void()>> calls = {
        [&] { v->ViewAll(); }, [&] { v->AlignView(2); }, [&] { v->InterpolateCameraSetup(); },
        [&] { v->InterpolateCamera(); }, [&] { v->SetInterpolateCameraTime(0.1f); },
        [&] { v->SetInterpolateCameraEnabled(0); }, [&] { v->ZoomWindow(0.2f, 0.2f, 0.8f, 0.8f); },
        [&] { v->ZoomWindowExt(0.2f, 0.2f, 0.8f, 0.8f, 0); }, [&] { v->SetView3DObjectInterface(host.View()); },
        [&] { v->Seek(100, 100, 0.2f, 0, p); }, [&] { v->Examine(0.1f, 0, 0); }, [&] { v->Navigate(0.1f, 0.1f); },
        [&] { v->Zoom(0.1f); }, [&] { v->Pan(0.01f, 0); }, [&] { v->Pitch(0.01f); },
        [&] { v->RotateViewpoint(0.01f, 0, 0); }, [&] { v->SetAccelEnabled(0); }, [&] { v->SetAccelMultiplier(1); },
        [&] { v->SetNavYawEnabled(1); }, [&] { v->SetCollisionMinDistance(0.1f); },
        [&] { v->SetCollisionCheckBackwardsEnabled(1); }, [&] { v->SetCollisionDetectionEnabled(0); },
        [&] { v->Level(2, 1, 1); }, [&] { v->SelectOrbitPoint(100, 100, nullptr); },
        [&] { v->ZoomArea(hWnd, 10, 10, 10, 10, 20, 20); }, [&] { v->ZoomAreaErase(hWnd, 10, 10, 20, 20); },
        [&] { v->SetCrosshairsEnabled(0); }, [&] { v->SetCrosshairColor(0xFF); }, [&] { v->SetCrosshairLineWidth(2); },
        [&] { v->SetCrosshairPos(5, 5); }, [&] { v->SetSeekOrbitPointEnabled(1); },
        [&] { v->SetCenterRotatePointEnabled(0); }, [&] { v->SetRotatePoint(0); }, [&] { v->SetInitialRotatePoint(); },
        [&] { v->ForceFramerateSampleEnabled(0); }, [&] { v->Draw(1, 1, 0); }, [&] { v->Fly(0.1f, 0, 0, 0); },
        [&] { v->SetFramerateSampleSize(50); }, [&] { v->UndoRoll(2); }, [&] { v->GetAutoOrbitPoint(p); },
        [&] { v->Twist(1); }, [&] { v->MotionStarting(); }, [&] { v->SetTranslationPercentage(1); },
        [&] { v->SetRotationPercentage(1); }, [&] { v->SetEnableTransformationLimit(0); },
        [&] { v3->Explore(0.1f, 0); }, [&] { v3->Slide(0.1f, 0); }, [&] { v3->SetSequenceView(); },
        [&] { v3->PreviousView(); }, [&] { v3->NextView(); }, [&] { utils->RegisterInterestInTimer(&sink); },
        [&] { utils->UnregisterInterestInTimer(&sink); }, [&] { utils->RayIntersect(100, 100, ray, p, n, &d); },
        [&] { terrain->Update(100, 100, &d); }, [&] { terrain->SetAboveHeight(1); },
        [&] { terrain->SetFollowNormalEnabled(0); }, [&] { collision->Update(100, 100, &l, &d); },
        [&] { collision->SetMinimumDistance(0.1f); }, [&] { collision->SetDirection(1); },
        [&] { v4->ZoomToPixel(100, 100, 1.1f); }, [&] { v4->Dolly(1.1f); }, [&] { v4->SetOrbitStyle(0); },
        [&] { v4->Orbit(0.01f, 0); }, [&] { v4->SetElevationLimits(-80, 80); }, [&] { v4->SetOrbitUpAxis(-1); },
        [&] { v4->BeginGesture(); }, [&] { v4->EndGesture(); }, [&] { v4->SetInertiaEnabled(0); },
        [&] { v4->SetInertiaHalfLife(0.25f); }, [&] { v4->SetAutoRotateSpeed(0); }, [&] { v4->StopMotion(); },
        [&] { v4->SetHomeView(); }, [&] { v4->ResetHomeView(); }, [&] { v4->GoHome(); },
        [&] { v4->SetPivotIndicatorEnabled(0); }, [&] { v4->SetPivotIndicatorColor(0xFF); },
        [&] { v4->SetPivotIndicatorSize(10); }, [&] { v4->GoToBookmark(bookmark, 0); },
        [&] { v4->SetGestureHistoryEnabled(0); }, [&] { v4->SetTransitionAvoidanceEnabled(0); },
        [&] { v5->SetClockMode(0); }, [&] { v5->Advance(0.0); },
    };
    // A method added to the table without an entry above stops the test here, before anything is
    // recorded.
    ASSERT_EQ(static_cast<size_t>(kRecMethodCount - 1), calls.size()) << "one call per method of the table but the tick";
    const std::string path = ::testing::TempDir() + "vantor_recorder_coverage.log";
    // The host's view is attached only by the ninth entry, so the first eight calls are recorded
    // without one.
    ASSERT_EQ(S_OK, v4->StartRecording(path.c_str()));
    for (const auto& call : calls) {
        call();
        float f;
        (void)v->GetAccelMultiplier(&f);
        (void)utils->VectorMagnitude(ray, &f);
        LONG n2 = 0;
        (void)v4->GetBookmark(0, nullptr, &n2);
        (void)v5->IsAnimating(&n2);
    }
    ASSERT_EQ(S_OK, v4->StopRecording());
    // Binary mode keeps line ends as written: a carriage return would stay in the line and fail
    // the header comparison.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(kRecordHeader, line);
    std::vector<int> methods;
    // One buffer serves every line, which is enough because only the integer method id is kept
    // from each parsed call.
    std::vector<char> storage(kRecordMaxString);
    while (std::getline(in, line)) {
        RecordCall c;
        const char* pszError = nullptr;
        ASSERT_TRUE(ParseRecordLine(line.data(), line.size(), &c, storage.data(), storage.size(), &pszError)) << line << pszError;
        methods.push_back(c.iMethod);
    }
    // Equal counts alone would miss two swapped lines, or one method writing twice while another
    // writes none; the loop below catches those.
    ASSERT_EQ(calls.size(), methods.size());
    for (size_t i = 0; i < methods.size(); ++i) {
        // ViewAll must have id 0, AlignView id 1 and so on without gaps, which leaves the last id
        // for the tick.
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(static_cast<int>(i));
        EXPECT_EQ(static_cast<int>(i), methods[i]) << "expected " << pInfo->pszInterface << "." << pInfo->pszMethod;
    }
    std::remove(path.c_str());
    // Every interface pointer has to be dropped before the live reference check, since the
    // component was given the host's view during the calls.
    v5 = nullptr;
    v4 = nullptr;
    v3 = nullptr;
    utils = nullptr;
    terrain = nullptr;
    collision = nullptr;
    v = nullptr;
    PlatformDestroyWindow(hWnd);
    EXPECT_EQ(0, host.LiveReferences());
    // Ends the manual clock set at the start, so that later tests in the same process do not
    // inherit it.
    PlatformSetManualClock(FALSE, 0);
}

}  // namespace
