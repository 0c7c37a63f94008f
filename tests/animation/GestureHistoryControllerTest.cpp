// The gesture history controller on its own, over poses in memory: what a run
// of brackets appends to the view history, and what a failed read records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/GestureHistoryController.h"
#include "vantor/RefCounted.h"

namespace {

// A snapshot that remembers the pose it was taken at (its first number).
struct CSnapshot final : vantor::RefCounted<CSnapshot, IHostCameraState> {
    explicit CSnapshot(float f) : fPose(f) {}
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState**) override { return E_NOTIMPL; }
    float fPose;
};

// The camera as one number (the eye's x); reads and snapshots fail on request.
class CMemoryPoses final : public IGestureHistoryAccess {
public:
    float fPose = 0.0f;
    HRESULT hrRead = S_OK, hrSnapshot = S_OK;
    std::vector<std::string> log;

    HRESULT ReadPose(GesturePose* pPose) override {
        log.push_back("ReadPose");
        if (FAILED(hrRead)) return hrRead;
        *pPose = GesturePose();
        pPose->af[0] = fPose;
        return S_OK;
    }
    HRESULT Snapshot(CameraSnapshot& pSnapshot) override {
        log.push_back("Snapshot");
        pSnapshot.Reset();
        if (FAILED(hrSnapshot)) return hrSnapshot;
        pSnapshot = CameraSnapshot::Adopt(new CSnapshot(fPose));
        return S_OK;
    }
};

// The history's poses, oldest first.
std::vector<float> Poses(const CViewHistory& h) {
    std::vector<float> v;
    for (LONG i = 0; i < h.Count(); ++i) v.push_back(static_cast<CSnapshot*>(h.View(i))->fPose);
    return v;
}

// One step of a script: a bracket's begin or end, a move of the camera, or a
// view recorded in the history by something else.
enum class Op { Begin, End, Move, OtherRecord };
struct Step {
    Op op;
    float f = 0.0f;  // Move: the new pose
};

TEST(GestureHistoryController, AppendsEachChangedGestureOnceAndItsStartOnce) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::vector<float> history;  // after the script
        INT iView;
    };
    const Case cases[] = {
        {"one gesture: its start and its end", {{Op::Begin}, {Op::Move, 1}, {Op::End}}, {0, 1}, 1},
        {"a gesture that changes nothing", {{Op::Begin}, {Op::End}}, {}, 0},
        {"back where it started", {{Op::Begin}, {Op::Move, 1}, {Op::Move, 0}, {Op::End}}, {}, 0},
        {"a run of gestures: the start once",
         {{Op::Begin}, {Op::Move, 1}, {Op::End}, {Op::Begin}, {Op::Move, 2}, {Op::End}},
         {0, 1, 2},
         2},
        {"nested brackets are one gesture", {{Op::Begin}, {Op::Move, 1}, {Op::Begin}, {Op::Move, 2}, {Op::End}, {Op::End}}, {0, 2}, 1},
        {"an end without a begin", {{Op::End}, {Op::Move, 1}, {Op::End}}, {}, 0},
        {"a move between gestures records the new start",
         {{Op::Begin}, {Op::Move, 1}, {Op::End}, {Op::Move, 5}, {Op::Begin}, {Op::Move, 2}, {Op::End}},
         {0, 1, 5, 2},
         3},
        {"another record in between records the start again",
         {{Op::Begin}, {Op::Move, 1}, {Op::End}, {Op::OtherRecord, 7}, {Op::Begin}, {Op::Move, 2}, {Op::End}},
         {0, 1, 7, 1, 2},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGestureHistoryController history;
        history.SetEnabled(true);
        CMemoryPoses camera;
        CViewHistory views;
        for (const Step& s : c.script) {
            switch (s.op) {
                case Op::Begin: history.Begin(camera); break;
                case Op::End: history.End(camera, views); break;
                case Op::Move: camera.fPose = s.f; break;
                case Op::OtherRecord: {
                    const CameraSnapshot p = CameraSnapshot::Adopt(new CSnapshot(s.f));
                    ASSERT_EQ(S_OK, views.RecordGesture(nullptr, p.Get()));
                    break;
                }
            }
        }
        EXPECT_EQ(c.history, Poses(views));
        EXPECT_EQ(c.iView, views.Index());
    }
}

TEST(GestureHistoryController, OffOrFailingItRecordsNothing) {
    struct Case {
        const char* name;
        bool bEnabled;
        HRESULT hrRead, hrSnapshot;
        std::vector<std::string> log;  // over Begin, a move, End
    };
    const Case cases[] = {
        {"off: the camera is not even read", false, S_OK, S_OK, {}},
        {"the start cannot be read", true, E_FAIL, S_OK, {"ReadPose"}},
        {"the start cannot be kept", true, S_OK, E_OUTOFMEMORY, {"ReadPose", "Snapshot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGestureHistoryController history;
        history.SetEnabled(c.bEnabled);
        CMemoryPoses camera;
        camera.hrRead = c.hrRead;
        camera.hrSnapshot = c.hrSnapshot;
        CViewHistory views;
        history.Begin(camera);
        camera.fPose = 1.0f;
        history.End(camera, views);
        EXPECT_EQ(c.log, camera.log);
        EXPECT_EQ(0, views.Count());
        // The next gesture, with the camera answering, records as usual.
        camera.hrRead = camera.hrSnapshot = S_OK;
        history.SetEnabled(true);
        history.Begin(camera);
        camera.fPose = 2.0f;
        history.End(camera, views);
        EXPECT_EQ((std::vector<float>{1, 2}), Poses(views));
    }
}

TEST(GestureHistoryController, TheEndsSnapshotFailingRecordsNeitherEnd) {
    CGestureHistoryController history;
    history.SetEnabled(true);
    CMemoryPoses camera;
    CViewHistory views;
    history.Begin(camera);
    camera.fPose = 1.0f;
    camera.hrSnapshot = E_FAIL;
    history.End(camera, views);
    EXPECT_EQ(0, views.Count());
    EXPECT_EQ(0, views.Index());
    // Switched off mid-gesture: the open bracket's end records nothing.
    camera.hrSnapshot = S_OK;
    history.Begin(camera);
    history.SetEnabled(false);
    camera.fPose = 2.0f;
    history.End(camera, views);
    EXPECT_EQ(0, views.Count());
}

}  // namespace
