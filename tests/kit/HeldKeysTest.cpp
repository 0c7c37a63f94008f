// The held keys' walk and fly: which component calls one frame's step makes,
// with which arguments, for the keys held, the mode and the acceleration.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"
#include "vantor/kit/HeldKeys.h"
#include "vantor/kit/InputMap.h"

namespace {

namespace kit = vantor::kit;

// One recorded component call. The arguments are held as floats whatever their declared type, so
// one comparison loop serves them all. They are filled in only for the methods whose values the
// tables check: Navigate, Pitch, Fly, Twist, SetAccelEnabled and SetCollisionDetectionEnabled.
struct Call {
    std::string name;
    std::vector<float> args;
};

// A component that records every call and does nothing.
class CRecorder final : public vantor::RefCounted<CRecorder, IVantor2> {
public:
    // The calls in the order they were made. The list grows until a test clears it, so a count
    // taken after several steps covers all of them.
    std::vector<Call> calls;
    // Makes the reference count readable, so a test can check that the code it ran released what
    // it took.
    ULONG Refs() const { return RefCount(); }

    // Methods recorded with an empty argument list still take a place in the sequence, so a call
    // that a table does not expect shows up as a wrong count or a wrong name. The getters leave
    // their out parameters unwritten and still report S_OK.
    HRESULT STDMETHODCALLTYPE ViewAll() override { return Record("ViewAll", {}); }
    HRESULT STDMETHODCALLTYPE AlignView(INT) override { return Record("AlignView", {}); }
    HRESULT STDMETHODCALLTYPE InterpolateCameraSetup() override { return Record("InterpolateCameraSetup", {}); }
    HRESULT STDMETHODCALLTYPE InterpolateCamera() override { return Record("InterpolateCamera", {}); }
    HRESULT STDMETHODCALLTYPE SetInterpolateCameraTime(float) override { return Record("SetInterpolateCameraTime", {}); }
    HRESULT STDMETHODCALLTYPE GetInterpolateCameraTime(float*) override { return Record("GetInterpolateCameraTime", {}); }
    HRESULT STDMETHODCALLTYPE SetInterpolateCameraEnabled(LONG) override { return Record("SetInterpolateCameraEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetInterpolateCameraEnabled(LONG*) override { return Record("GetInterpolateCameraEnabled", {}); }
    HRESULT STDMETHODCALLTYPE ZoomWindow(float, float, float, float) override { return Record("ZoomWindow", {}); }
    HRESULT STDMETHODCALLTYPE ZoomWindowExt(float, float, float, float, INT) override { return Record("ZoomWindowExt", {}); }
    HRESULT STDMETHODCALLTYPE SetView3DObjectInterface(IUnknown*) override { return Record("SetView3DObjectInterface", {}); }
    HRESULT STDMETHODCALLTYPE GetView3DObjectInterface(IUnknown**) override { return Record("GetView3DObjectInterface", {}); }
    HRESULT STDMETHODCALLTYPE Seek(LONG, LONG, float, LONG, float*) override { return Record("Seek", {}); }
    HRESULT STDMETHODCALLTYPE Examine(float, float, float) override { return Record("Examine", {}); }
    // The arguments are stored in the declared order, zoom and then yaw, and the expected rows are
    // written in that order. Moving forward is a negative zoom and turning left a negative yaw.
    HRESULT STDMETHODCALLTYPE Navigate(float fZoom, float fYaw) override { return Record("Navigate", {fZoom, fYaw}); }
    HRESULT STDMETHODCALLTYPE Zoom(float) override { return Record("Zoom", {}); }
    HRESULT STDMETHODCALLTYPE Pan(float, float) override { return Record("Pan", {}); }
    HRESULT STDMETHODCALLTYPE Pitch(float fX) override { return Record("Pitch", {fX}); }
    HRESULT STDMETHODCALLTYPE RotateViewpoint(float, float, float) override { return Record("RotateViewpoint", {}); }
    // A LONG flag of 0 or 1 converts to float exactly, so the rows can write it as {0} or {1}.
    HRESULT STDMETHODCALLTYPE SetAccelEnabled(LONG bEnabled) override { return Record("SetAccelEnabled", {static_cast<float>(bEnabled)}); }
    HRESULT STDMETHODCALLTYPE GetAccelEnabled(LONG*) override { return Record("GetAccelEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetAccelMultiplier(float) override { return Record("SetAccelMultiplier", {}); }
    HRESULT STDMETHODCALLTYPE GetAccelMultiplier(float*) override { return Record("GetAccelMultiplier", {}); }
    HRESULT STDMETHODCALLTYPE SetNavYawEnabled(LONG) override { return Record("SetNavYawEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetNavYawEnabled(LONG*) override { return Record("GetNavYawEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetCollisionMinDistance(float) override { return Record("SetCollisionMinDistance", {}); }
    HRESULT STDMETHODCALLTYPE GetCollisionMinDistance(float*) override { return Record("GetCollisionMinDistance", {}); }
    HRESULT STDMETHODCALLTYPE SetCollisionCheckBackwardsEnabled(LONG) override { return Record("SetCollisionCheckBackwardsEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetCollisionCheckBackwardsEnabled(LONG*) override { return Record("GetCollisionCheckBackwardsEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetCollisionDetectionEnabled(LONG bEnabled) override { return Record("SetCollisionDetectionEnabled", {static_cast<float>(bEnabled)}); }
    HRESULT STDMETHODCALLTYPE GetCollisionDetectionEnabled(LONG*) override { return Record("GetCollisionDetectionEnabled", {}); }
    HRESULT STDMETHODCALLTYPE Level(INT, LONG, LONG) override { return Record("Level", {}); }
    HRESULT STDMETHODCALLTYPE SelectOrbitPoint(LONG, LONG, float*) override { return Record("SelectOrbitPoint", {}); }
    HRESULT STDMETHODCALLTYPE ZoomArea(HWND, LONG, LONG, LONG, LONG, LONG, LONG) override { return Record("ZoomArea", {}); }
    HRESULT STDMETHODCALLTYPE ZoomAreaErase(HWND, LONG, LONG, LONG, LONG) override { return Record("ZoomAreaErase", {}); }
    HRESULT STDMETHODCALLTYPE SetCrosshairsEnabled(LONG) override { return Record("SetCrosshairsEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetCrosshairsEnabled(LONG*) override { return Record("GetCrosshairsEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetCrosshairColor(DWORD) override { return Record("SetCrosshairColor", {}); }
    HRESULT STDMETHODCALLTYPE GetCrosshairColor(DWORD*) override { return Record("GetCrosshairColor", {}); }
    HRESULT STDMETHODCALLTYPE SetCrosshairLineWidth(INT) override { return Record("SetCrosshairLineWidth", {}); }
    HRESULT STDMETHODCALLTYPE GetCrosshairLineWidth(INT*) override { return Record("GetCrosshairLineWidth", {}); }
    HRESULT STDMETHODCALLTYPE SetCrosshairPos(LONG, LONG) override { return Record("SetCrosshairPos", {}); }
    HRESULT STDMETHODCALLTYPE SetSeekOrbitPointEnabled(LONG) override { return Record("SetSeekOrbitPointEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetSeekOrbitPointEnabled(LONG*) override { return Record("GetSeekOrbitPointEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetCenterRotatePointEnabled(LONG) override { return Record("SetCenterRotatePointEnabled", {}); }
    HRESULT STDMETHODCALLTYPE GetCenterRotatePointEnabled(LONG*) override { return Record("GetCenterRotatePointEnabled", {}); }
    HRESULT STDMETHODCALLTYPE SetRotatePoint(LONG) override { return Record("SetRotatePoint", {}); }
    HRESULT STDMETHODCALLTYPE SetInitialRotatePoint() override { return Record("SetInitialRotatePoint", {}); }
    HRESULT STDMETHODCALLTYPE ForceFramerateSampleEnabled(LONG) override { return Record("ForceFramerateSampleEnabled", {}); }
    HRESULT STDMETHODCALLTYPE Draw(LONG, LONG, LONG) override { return Record("Draw", {}); }
    // Stored as forward motion, yaw, pitch and roll. A row such as {0, 0, 0, -0.0025f} is
    // therefore a roll alone.
    HRESULT STDMETHODCALLTYPE Fly(float fZTrans, float fYaw, float fPitch, float fRoll) override { return Record("Fly", {fZTrans, fYaw, fPitch, fRoll}); }
    HRESULT STDMETHODCALLTYPE SetFramerateSampleSize(INT) override { return Record("SetFramerateSampleSize", {}); }
    HRESULT STDMETHODCALLTYPE GetFramerateSampleSize(INT*) override { return Record("GetFramerateSampleSize", {}); }
    HRESULT STDMETHODCALLTYPE UndoRoll(INT) override { return Record("UndoRoll", {}); }
    HRESULT STDMETHODCALLTYPE GetAutoOrbitPoint(float*) override { return Record("GetAutoOrbitPoint", {}); }
    HRESULT STDMETHODCALLTYPE Twist(float fZAngle) override { return Record("Twist", {fZAngle}); }
    HRESULT STDMETHODCALLTYPE MotionStarting() override { return Record("MotionStarting", {}); }
    HRESULT STDMETHODCALLTYPE SetTranslationPercentage(float) override { return Record("SetTranslationPercentage", {}); }
    HRESULT STDMETHODCALLTYPE GetTranslationPercentage(float*) override { return Record("GetTranslationPercentage", {}); }
    HRESULT STDMETHODCALLTYPE SetRotationPercentage(float) override { return Record("SetRotationPercentage", {}); }
    HRESULT STDMETHODCALLTYPE GetRotationPercentage(float*) override { return Record("GetRotationPercentage", {}); }
    HRESULT STDMETHODCALLTYPE SetEnableTransformationLimit(LONG) override { return Record("SetEnableTransformationLimit", {}); }
    HRESULT STDMETHODCALLTYPE GetEnableTransformationLimit(LONG*) override { return Record("GetEnableTransformationLimit", {}); }

private:
    // Every override ends here. S_OK is returned each time, so the code under test sees a
    // component whose calls succeed.
    HRESULT Record(const char* name, std::vector<float> args) {
        calls.push_back({name, std::move(args)});
        return S_OK;
    }
};

// One frame's input and the calls it must produce. The keys are pressed together before the step,
// so a row can also describe opposite keys that cancel.
struct Case {
    const char* name;
    std::vector<int> keys;
    bool bFly, bAccel;
    double dWalkSpeed;  // 0: a tenth of the scene per second
    // The length of the frame. It scales the step when acceleration is off: a default speed of 1
    // per second over 0.5 s is a step of 0.5. With acceleration on the step stays 1.
    double dSeconds;
    std::vector<Call> expected;  // nothing when empty
};

// The scene is 10 across. A default step is 1 (accel) or 0.5 (off, half a
// second): f = 0.5 (1 / 0.9 - 1) = 1/18 or 0.5 (1 / 0.95 - 1) = 1/38. A walk
// speed of 20 is held at half the scene: f = 0.5.
const Case kCases[] = {
    {"walk forward", {'w'}, false, true, 0, 0.5, {{"SetAccelEnabled", {1}}, {"Navigate", {-1.0f / 18, 0}}}},
    {"walk back, no accel", {kit::kKeyDown}, false, false, 0, 0.5,
     {{"SetAccelEnabled", {0}}, {"Navigate", {1.0f / 38, 0}}}},
    {"walk turn and pitch", {kit::kKeyLeft, kit::kKeyPageUp}, false, true, 0, 0.5,
     {{"SetAccelEnabled", {1}}, {"Navigate", {0, -0.03f}}, {"Pitch", {0.5f}}}},
    {"walk turn and pitch, no accel", {kit::kKeyRight, kit::kKeyPageDown, kit::kKeyUp}, false, false, 0, 0.5,
     {{"SetAccelEnabled", {0}}, {"Navigate", {-1.0f / 38, 0.005f}}, {"Pitch", {-0.004f}}}},
    {"walk pitch only", {kit::kKeyPageDown}, false, true, 0, 0.5, {{"SetAccelEnabled", {1}}, {"Pitch", {-0.5f}}}},
    {"walk ignores roll", {'q'}, false, true, 0, 0.5, {}},
    {"forward and back cancel", {'w', 's', kit::kKeyLeft, kit::kKeyRight}, false, true, 0, 0.5, {}},
    {"walk speed held at half the scene", {'s'}, false, true, 20, 0.5,
     {{"SetAccelEnabled", {1}}, {"Navigate", {0.5f, 0}}}},
    {"fly forward and roll", {'w', 'e'}, true, true, 0, 0.5, {{"SetAccelEnabled", {1}}, {"Fly", {-1.0f / 18, 0, 0, 0.01f}}}},
    {"fly all, no accel", {kit::kKeyDown, kit::kKeyLeft, kit::kKeyPageUp, 'q'}, true, false, 0, 0.5,
     {{"SetAccelEnabled", {0}}, {"Fly", {1.0f / 38, -0.0025f, 0.0025f, -0.0025f}}}},
    {"fly roll only", {'q'}, true, false, 0, 0.5, {{"SetAccelEnabled", {0}}, {"Fly", {0, 0, 0, -0.0025f}}}},
    {"fly other keys", {'x', kit::kKeyHome}, true, true, 0, 0.5, {}},
};

// Runs each row on a new recorder and a new key set, so no row depends on an earlier one. For
// "walk back, no accel" the scene is 10, the default speed 1 per second and the frame 0.5 s. The
// step is 0.5, a twentieth of the scene, and the zoom is 0.5 (1 / 0.95 - 1) = 1/38, positive
// because it goes back.
TEST(HeldKeysTest, OneStepCallsTheComponent) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Adopt takes over the reference the new object starts with and adds none. The count is
        // therefore 1 here, which the check at the end of the row relies on.
        auto v = vantor::ComPtr<CRecorder>::Adopt(new CRecorder);
        kit::HeldKeys held;
        for (int k : c.keys) held.Press(k);
        // Pressed in every row, so a key without a movement must neither add a call nor make a
        // still row count as moving.
        held.Press('z');  // not a walk key
        // Moves and Step must give the same answer, true exactly when the row expects calls. The
        // answer depends on the net motion and the mode, not on whether keys are down: W, S, left
        // and right together give false, and so does Q while walking.
        EXPECT_EQ(!c.expected.empty(), held.Moves(c.bFly));
        // The 10.0 is the scene size that the table's numbers are worked out from. A speed of 20
        // is cut to half of it, 5, which gives 0.5 (1 / 0.5 - 1) = 0.5.
        EXPECT_EQ(!c.expected.empty(), held.Step(v.Get(), c.bFly, c.bAccel, c.dWalkSpeed, 10.0, c.dSeconds));
        // The sizes must match before the loop, since it indexes the recorded calls by the
        // expected row's length. The count also catches extra calls, such as a SetAccelEnabled
        // sent when nothing moves.
        ASSERT_EQ(c.expected.size(), v->calls.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Comparing by position checks the order too: the acceleration is set before the
            // motion call it applies to, and Navigate comes before Pitch.
            EXPECT_EQ(c.expected[i].name, v->calls[i].name) << i;
            ASSERT_EQ(c.expected[i].args.size(), v->calls[i].args.size()) << i;
            // EXPECT_FLOAT_EQ allows a few units in the last place. The table writes -1.0f / 18
            // while the step reaches the value through its own arithmetic, so the bits may differ.
            for (size_t j = 0; j < c.expected[i].args.size(); ++j)
                EXPECT_FLOAT_EQ(c.expected[i].args[j], v->calls[i].args[j]) << i << "," << j;
        }
        EXPECT_EQ(1u, v->Refs());  // the step keeps no reference
    }
}

// Follows one key set through press, release and clear. The recorder is not emptied between the
// steps, so the later counts include the calls of the first step.
TEST(HeldKeysTest, ReleasedKeysStopTheWalk) {
    auto v = vantor::ComPtr<CRecorder>::Adopt(new CRecorder);
    kit::HeldKeys held;
    held.Press('w');
    held.Press(kit::kKeyLeft);
    // Release reports whether the key was held, so the second release of the same key gives false
    // and changes nothing.
    EXPECT_TRUE(held.Release('w'));
    EXPECT_FALSE(held.Release('w'));
    EXPECT_TRUE(held.Step(v.Get(), false, true, 0, 10.0, 0.5));
    // The two calls are SetAccelEnabled and then Navigate, so index 1 below is the Navigate call
    // and its argument 0 is the zoom.
    ASSERT_EQ(2u, v->calls.size());
    EXPECT_FLOAT_EQ(0.0f, v->calls[1].args[0]);  // turning only
    held.Clear();
    EXPECT_TRUE(held.Empty());
    EXPECT_FALSE(held.Step(v.Get(), false, true, 0, 10.0, 0.5));
    // The count is still 2: a step with no keys held does not even send the acceleration setting.
    EXPECT_EQ(2u, v->calls.size());
    // With no key held a null component is accepted, and the step returns false.
    EXPECT_FALSE(held.Step(nullptr, false, true, 0, 10.0, 0.5));
}

// The walk's window rows, in the order a user might press them: the calls each
// makes, the message it shows, the keys it holds; the viewer's own rows are left to it.
TEST(HeldKeysTest, WalkRowsToggleCallAndSay) {
    // One key press given to the walk's rows, with all that can be seen of it: the return value,
    // the component calls, the message and whether the key stays held.
    struct Row {
        const char* name;
        // The character pressed and the host command its row carries. Both are needed, because Q
        // and E share kHostRoll and differ only in the key: Q twists by -5 and E by 5.
        int key, iCommand;
        // The expected result of Act. False leaves the command to the viewer, as for the
        // projection and Esc rows, and then no call or message is made either.
        bool bActs;
        std::vector<Call> calls;  // the component calls it makes
        const char* pszSaid;      // its message, or null for none
        bool bHolds;              // whether the key is held after it
    };
    // The order matters, because the rows share one WalkRows and its mode carries over. The same E
    // press twists at once in the second row, but is held as a key after F has switched to flying.
    // The twist sends SetAccelEnabled 0 although acceleration is still on at that point, so its 5
    // is a fixed step.
    const Row rows[] = {
        {"roll while walking twists", 'q', kit::kHostRoll, true, {{"SetAccelEnabled", {0}}, {"Twist", {-5}}}, nullptr, false},
        {"roll the other way", 'e', kit::kHostRoll, true, {{"SetAccelEnabled", {0}}, {"Twist", {5}}}, nullptr, false},
        {"walk is held", 'w', kit::kHostWalk, true, {}, nullptr, true},
        {"fly mode", 'f', kit::kHostFly, true, {}, "fly mode: W/S forward and back, arrows and page up/down turn, Q/E roll", false},
        {"roll while flying is held", 'e', kit::kHostRoll, true, {}, nullptr, true},
        {"walk mode again", 'f', kit::kHostFly, true, {}, "walk mode", false},
        {"collision on", 'c', kit::kHostCollision, true, {{"SetCollisionDetectionEnabled", {1}}}, "collision detection on", false},
        {"collision off", 'c', kit::kHostCollision, true, {{"SetCollisionDetectionEnabled", {0}}}, "collision detection off", false},
        {"acceleration off", 'g', kit::kHostAccel, true, {}, "acceleration off: a fixed step per frame", false},
        {"terrain on starts it", 't', kit::kHostTerrain, true, {}, "terrain following on: the eye keeps its height above the ground", false},
        {"terrain off", 't', kit::kHostTerrain, true, {}, "terrain following off", false},
        {"no bookmark to save without IVantor4", 'b', kit::kHostSaveBookmark, true, {}, nullptr, false},
        {"none to go to", 'j', kit::kHostLoadBookmark, true, {}, nullptr, false},
        {"projection is the viewer's", 'o', kit::kHostProjection, false, {}, nullptr, false},
        {"so is Esc", 27, kit::kHostEscape, false, {}, nullptr, false},
    };
    auto v = vantor::ComPtr<CRecorder>::Adopt(new CRecorder);
    // Made once, outside the loop, so that toggles build on each other: the second C press turns
    // off what the first turned on.
    kit::WalkRows walk;
    int nTerrainStarts = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Emptied for each row, so the comparison below sees that row's calls alone.
        v->calls.clear();
        std::vector<std::string> said;
        // The second argument, the IVantor4 interface, is null throughout. The bookmark rows must
        // still return true, with no message and no component call.
        EXPECT_EQ(r.bActs, walk.Act(v.Get(), nullptr, r.key, r.iCommand,
                                    [&](int iCommand, const char* pszText) {
                                        EXPECT_EQ(r.iCommand, iCommand);
                                        // A std::string must not be built from a null pointer.
                                        // Storing an empty string keeps a message callback with
                                        // null text distinct from no callback at all, which the
                                        // null rows require.
                                        said.push_back(pszText ? pszText : "");
                                    },
                                    [&] { ++nTerrainStarts; }));
        ASSERT_EQ(r.calls.size(), v->calls.size());
        for (size_t i = 0; i < r.calls.size(); ++i) {
            EXPECT_EQ(r.calls[i].name, v->calls[i].name);
            ASSERT_EQ(r.calls[i].args.size(), v->calls[i].args.size());
            for (size_t j = 0; j < r.calls[i].args.size(); ++j) EXPECT_FLOAT_EQ(r.calls[i].args[j], v->calls[i].args[j]);
        }
        if (r.pszSaid) {
            // Exactly one message is required before said[0] is read.
            ASSERT_EQ(1u, said.size());
            EXPECT_EQ(r.pszSaid, said[0]);
        } else {
            EXPECT_TRUE(said.empty());
        }
        EXPECT_EQ(r.bHolds, walk.held.IsHeld(r.key));
        // Only the held keys are reset between rows. The mode and the acceleration, collision and
        // terrain settings stay as the row left them.
        walk.held.Clear();
    }
    // There are two terrain presses, but only the one that turns following on runs the start
    // callback.
    EXPECT_EQ(1, nTerrainStarts);
    // F was pressed twice, so the mode is back to walking.
    EXPECT_FALSE(walk.bFly);
    // G was pressed once, so acceleration stays off, and the twists' own SetAccelEnabled calls
    // play no part in this flag.
    EXPECT_FALSE(walk.bAccel);
    EXPECT_EQ(1u, v->Refs());
}

// The size is the box's diagonal: sides of 3, 4 and 12 give sqrt(9 + 16 + 144) = 13. A box of no
// size falls back to 1. So does the inverted box, whose sides of 2e30 have squares of 4e60, far
// beyond the float limit of about 3.4e38.
TEST(HeldKeysTest, SceneSize) {
    const float a[3] = {0, 0, 0}, b[3] = {3, 4, 12}, inf[3] = {1e30f, 1e30f, 1e30f}, neg[3] = {-1e30f, -1e30f, -1e30f};
    EXPECT_FLOAT_EQ(13.0f, kit::GetSceneSize(a, b));
    EXPECT_FLOAT_EQ(1.0f, kit::GetSceneSize(b, b));      // a point
    EXPECT_FLOAT_EQ(1.0f, kit::GetSceneSize(inf, neg));  // overflows
}

}  // namespace
