// The host objects of vantor::kit::CameraHost through the host interfaces, as
// the component uses them: the live state and snapshots, engine read and write,
// frame listeners, the overlay shapes, and the objects a component keeps after
// the host is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "support/TestUtil.h"
#include "vantor/RefCounted.h"
#include "vantor/kit/CameraHost.h"

namespace {

namespace kit = vantor::kit;

// Another interface of the view. A failed query is recorded as a test failure but does not stop
// the test, as the caller gets p all the same.
template <class I>
ComPtr<I> Get(IHostView* view) {
    ComPtr<I> p;
    EXPECT_EQ(S_OK, QueryTo(view, p));
    return p;
}

// Checks each test for leaked host objects by comparing the live count before and after. TearDown
// runs once the test body has ended, when its local hosts and ComPtrs are already destroyed, so
// whatever is still counted was kept by a reference nobody released.
class KitObjects : public ::testing::Test {
protected:
    void SetUp() override { m_nLiveBefore = kit::CameraHost::LiveObjects(); }
    void TearDown() override { EXPECT_EQ(m_nLiveBefore, kit::CameraHost::LiveObjects()) << "a host object was not released"; }
    // A starting count instead of an assumed zero, so objects alive before the test are not blamed
    // on it.
    LONG m_nLiveBefore = 0;
};

TEST_F(KitObjects, StatesAreLiveOrIndependentAndOnlyTheKitsOwnAreTakenIn) {
    kit::Camera camera;
    kit::Engine e;
    // With pCamera set, the host works on this very struct: the test writes its fields directly
    // and the interfaces see it at once. It is declared before the host and so is destroyed after
    // it.
    e.pCamera = &camera;
    kit::CameraHost host(std::move(e));
    ComPtr<IHostCamera> cam;
    ASSERT_EQ(S_OK, host.View()->GetCamera(&cam));
    ComPtr<IHostCameraState> live, live2, snap;
    ASSERT_EQ(S_OK, host.View()->GetCameraState(&live));
    ASSERT_EQ(S_OK, cam->GetState(&live2));
    EXPECT_EQ(live.Get(), live2.Get()) << "the view's state and the camera's are one object";
    // Cloned before the Translate, so the snapshot holds the default eye (0, 0, 10) while the live
    // state moves on to (1, 2, 3) from there.
    ASSERT_EQ(S_OK, live->Clone(&snap));
    ASSERT_EQ(S_OK, cam->Translate(1, 2, 3));
    ComPtr<IHostOrthoCamera> ortho;
    ComPtr<IHostPerspectiveCamera> persp;
    EXPECT_EQ(S_OK, snap.As(persp));
    EXPECT_EQ(E_NOINTERFACE, snap.As(ortho)) << "a perspective state is not orthographic";
    // The snapshot kept the pose of its time; copying it back restores it, not the viewport.
    camera.lWidth = 123;
    // The width became 123 only after the snapshot was taken, so a copy that included the viewport
    // would put the old width back and fail the check below.
    ASSERT_EQ(S_OK, live->CopyFrom(snap.Get()));
    EXPECT_VEC3_NEAR(camera.eye, vt::V3(0, 0, 10), 0.0);
    EXPECT_EQ(123, camera.lWidth);
    // Orthographic: the live state answers the other interface and its height.
    camera.projection = kit::Projection::Orthographic;
    // Which of the two projection interfaces a state answers follows its current projection, so
    // the query has to come after the change.
    ASSERT_EQ(S_OK, live.As(ortho));
    ASSERT_EQ(S_OK, ortho->SetHeight(3.0f));
    EXPECT_EQ(3.0f, camera.fHeight);
    // A height must be above zero; the 3.0 set before is the last accepted one.
    EXPECT_EQ(E_INVALIDARG, ortho->SetHeight(0.0f));
    // A state of another host (the camera and the view are not states) is refused.
    kit::Camera other;
    kit::Engine e2;
    e2.pCamera = &other;
    kit::CameraHost host2(std::move(e2));
    ComPtr<IHostCameraState> foreign;
    ASSERT_EQ(S_OK, host2.View()->GetCameraState(&foreign));
    // The snapshot was cloned from the first host, and the second host's state still takes it in.
    ASSERT_EQ(S_OK, foreign->CopyFrom(snap.Get())) << "states of any CameraHost are the kit's own";
    EXPECT_EQ(E_POINTER, live->CopyFrom(nullptr));
    EXPECT_EQ(E_POINTER, cam->Interpolate(nullptr, snap.Get(), 0.5f));
}

TEST_F(KitObjects, AnEngineWithoutACameraPointerIsReadBeforeAndWrittenAfterEachChange) {
    kit::Camera engineCamera;
    // The target stays at the origin, so an eye at z = 20 means a distance of 20.
    engineCamera.eye[2] = 20.0f;
    int nReads = 0, nWrites = 0;
    kit::Engine e;
    // No pCamera here: the host fetches the camera through read and hands changes back through
    // write. The counters show when each happens.
    e.read = [&](kit::Camera* p) {
        ++nReads;
        *p = engineCamera;
    };
    e.write = [&](const kit::Camera& c) {
        ++nWrites;
        engineCamera = c;
    };
    kit::CameraHost host(std::move(e));
    ComPtr<IHostCamera> cam;
    ASSERT_EQ(S_OK, host.View()->GetCamera(&cam));
    float d = 0;
    ASSERT_EQ(S_OK, cam->GetDistance(&d));
    EXPECT_EQ(20.0f, d);
    EXPECT_EQ(0, nWrites) << "a read writes nothing back";
    ASSERT_EQ(S_OK, cam->SetDistance(5.0f));
    EXPECT_EQ(1, nWrites);
    // SetDistance moved the eye along the view and left the target: (0, 0, 20) became (0, 0, 5),
    // in the engine's own copy.
    EXPECT_VEC3_NEAR(engineCamera.eye, vt::V3(0, 0, 5), 1e-6);
    EXPECT_EQ(E_INVALIDARG, cam->SetDistance(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(1, nWrites) << "a refused change is not written";
    // At least one read for each of the three calls, the refused one included. It is a lower
    // bound, so reading more often is allowed.
    EXPECT_GE(nReads, 3);
}

// Counts frames at FrameEnd, and counts before running onFrame, so that a frame nested inside the
// callback finds the outer one already counted. FrameBegin is accepted and not counted.
struct CountingListener final : vantor::RefCounted<CountingListener, IHostFrameListener> {
    std::function<void()> onFrame;
    int nFrames = 0;
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD, DWORD) override {
        ++nFrames;
        if (onFrame) onFrame();
        return S_OK;
    }
};

TEST_F(KitObjects, ListenersHearEveryFrameAndMayLeaveDuringOne) {
    kit::Camera camera;
    int nRedraws = 0;
    kit::Engine e;
    e.pCamera = &camera;
    e.redraw = [&](bool, bool) { ++nRedraws; };
    kit::CameraHost host(std::move(e));
    ComPtr<IHostListenerList> list = Get<IHostListenerList>(host.View());
    ComPtr<CountingListener> a = ComPtr<CountingListener>::Adopt(new CountingListener);
    ComPtr<CountingListener> b = ComPtr<CountingListener>::Adopt(new CountingListener);
    ASSERT_EQ(S_OK, list->AddListener(a.Get()));
    ASSERT_EQ(S_OK, list->AddListener(b.Get()));
    // a leaves during its first frame and takes b with it: b is not called then.
    a->onFrame = [&] {
        list->RemoveListener(a.Get());
        list->RemoveListener(b.Get());
    };
    // The list changes while the host is walking it. a is called first and removes both entries,
    // so the walk must notice that b, which is still ahead, has gone.
    host.Frame(0.02);
    EXPECT_EQ(1, a->nFrames);
    EXPECT_EQ(0, b->nFrames);
    ASSERT_EQ(S_OK, list->AddListener(b.Get()));
    host.Frame(0.02);
    ASSERT_EQ(S_OK, host.View()->Redraw(HOST_REDRAW_IMMEDIATE));
    ASSERT_EQ(S_OK, host.View()->Redraw(HOST_REDRAW_INTERIM));
    // b was added again after the first frame: one from Frame, one from the immediate Redraw, none
    // from the interim one.
    EXPECT_EQ(2, b->nFrames) << "a Frame and an immediate Redraw are frames, a requested one is not yet";
    // Both Redraw calls reach the engine's callback; Frame does not, because it reports a frame
    // that the engine has drawn.
    EXPECT_EQ(2, nRedraws);
    EXPECT_TRUE(host.Animating());
    ComPtr<IHostViewport> vp = Get<IHostViewport>(host.View());
    double t1 = -1, t2 = -1;
    BOOL bNo = TRUE;
    ASSERT_EQ(S_OK, vp->GetFrameTimes(&t1, &t2, &bNo));
    // The time given to the last Frame; the redraws that came after it did not replace it.
    EXPECT_EQ(0.02, t2);
    EXPECT_EQ(E_INVALIDARG, list->RemoveListener(a.Get())) << "a listener that left is not listed";

    // A frame drawn inside a listener's call (an immediate Redraw) reaches every
    // listener, and the outer frame still reaches those after it.
    ComPtr<CountingListener> c = ComPtr<CountingListener>::Adopt(new CountingListener);
    ASSERT_EQ(S_OK, list->AddListener(c.Get()));
    // Lets b redraw only once. The nested frame calls b again, and without the flag each call
    // would start another frame without end.
    bool bOnce = true;
    b->onFrame = [&] {
        if (!bOnce) return;
        bOnce = false;
        host.View()->Redraw(HOST_REDRAW_IMMEDIATE);
    };
    host.Frame(0.02);
    // b stood at 2; the outer frame makes it 3 and the nested one 4. c starts at 0 and gets the
    // same two frames, the nested one first because it comes after b in the list.
    EXPECT_EQ(4, b->nFrames);
    EXPECT_EQ(2, c->nFrames);
    b->onFrame = nullptr;
    list->RemoveListener(b.Get());
    list->RemoveListener(c.Get());
}

// An engine that draws at once and reports the frame inside its redraw callback
// is counted once.
TEST_F(KitObjects, AFrameReportedInsideAnImmediateRedrawCountsOnce) {
    kit::Camera camera;
    // The redraw callback has to be set before the host is built, so it reaches the host through
    // this pointer, which is filled in before the first Redraw.
    kit::CameraHost* pHost = nullptr;
    kit::Engine e;
    e.pCamera = &camera;
    e.redraw = [&](bool, bool bImmediate) {
        if (bImmediate) pHost->Frame(0.01);
    };
    kit::CameraHost host(std::move(e));
    pHost = &host;
    ComPtr<CountingListener> a = ComPtr<CountingListener>::Adopt(new CountingListener);
    ComPtr<IHostListenerList> list = Get<IHostListenerList>(host.View());
    ASSERT_EQ(S_OK, list->AddListener(a.Get()));
    // Redraw calls the engine, whose callback calls Frame, which tells the listener. Back in
    // Redraw the host must see that the frame was already reported and not announce it again.
    ASSERT_EQ(S_OK, host.View()->Redraw(HOST_REDRAW_IMMEDIATE));
    EXPECT_EQ(1, a->nFrames);
    list->RemoveListener(a.Get());
}

// The crosshair and the pivot rings the component makes arrive in pixels, with their colour.
TEST_F(KitObjects, TheComponentsOverlayReachesTheEngineAsShapesInPixels) {
    // A copy of one overlay shape, so that the test can look at it after the callback has
    // returned. Points are x, y pairs, hence 2 * nPoints floats.
    struct Shape {
        kit::OverlayShape::Kind kind;
        std::vector<float> points;
        float color[3];
        float fWidth;
    };
    std::vector<Shape> shown;
    kit::Camera camera;
    camera.lWidth = 400;
    camera.lHeight = 300;
    kit::Engine e;
    e.pCamera = &camera;
    e.overlay = [&](const kit::OverlayShape* p, int n) {
        // Holds only the latest overlay. The hidden crosshair check relies on this: the callback
        // has to come again with n = 0 to empty the list.
        shown.clear();
        for (int i = 0; i < n; ++i)
            shown.push_back({p[i].kind, std::vector<float>(p[i].pPoints, p[i].pPoints + 2 * p[i].nPoints),
                             {p[i].color[0], p[i].color[1], p[i].color[2]}, p[i].fLineWidth});
    };
    kit::CameraHost host(std::move(e));
    ComPtr<IVantor2> v = vt::CreateVantor<IVantor2>();
    ASSERT_TRUE(v);
    ASSERT_EQ(S_OK, host.Bind(v.Get()));
    // Where the shapes of a kind gather: the middle of their points' box.
    auto centre = [&](kit::OverlayShape::Kind kind, float* pX, float* pY) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        int n = 0;
        for (const Shape& s : shown) {
            if (s.kind != kind) continue;
            ++n;
            for (size_t i = 0; i + 1 < s.points.size(); i += 2) {
                x0 = std::min(x0, s.points[i]), x1 = std::max(x1, s.points[i]);
                y0 = std::min(y0, s.points[i + 1]), y1 = std::max(y1, s.points[i + 1]);
            }
        }
        *pX = 0.5f * (x0 + x1);
        *pY = 0.5f * (y0 + y1);
        return n;
    };
    ASSERT_EQ(S_OK, v->SetCrosshairColor(RGB(255, 0, 0)));
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(1));
    ASSERT_EQ(S_OK, v->SetCrosshairPos(100, 50));
    // The overlay is looked at after a frame, not straight after the setters.
    host.Frame(0.02);
    float x = 0, y = 0;
    ASSERT_GT(centre(kit::OverlayShape::Kind::Crosshair, &x, &y), 0) << "the crosshair's arms are shown";
    EXPECT_NEAR(100.0f, x, 1.0f);
    EXPECT_NEAR(50.0f, y, 1.0f);
    for (const Shape& s : shown) {
        // RGB(255, 0, 0) arrives as fractions of one: 255 becomes 1.0.
        EXPECT_EQ(1.0f, s.color[0]);
        EXPECT_EQ(0.0f, s.color[1]);
        EXPECT_EQ(2.0f, s.fWidth);
    }
    ASSERT_EQ(S_OK, v->SetCrosshairsEnabled(0));
    host.Frame(0.02);
    EXPECT_TRUE(shown.empty()) << "a hidden crosshair is not drawn";
    // The pivot indicator rings the target, at the centre of the view.
    ComPtr<IVantor4> v4 = vt::Query<IVantor4>(v);
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v4->Orbit(0.05f, 0.0f));
    host.Frame(0.02);
    ASSERT_GT(centre(kit::OverlayShape::Kind::Pivot, &x, &y), 0) << "the pivot rings are shown";
    // Half of the 400 by 300 viewport: the camera looks at the target, so the target projects to
    // (200, 150), give or take a pixel.
    EXPECT_NEAR(200.0f, x, 1.0f);
    EXPECT_NEAR(150.0f, y, 1.0f);
    // Both references to the component go while the host, the camera and the shape list are still
    // there.
    v4 = nullptr;
    v = nullptr;
}

TEST_F(KitObjects, ObjectsKeptAfterTheHostAnswerEFailAndAreReleased) {
    kit::Camera camera;
    // Declared outside the block so that these references outlive the host, which is destroyed at
    // the closing brace.
    ComPtr<IHostCamera> cam;
    ComPtr<IHostCameraState> state;
    ComPtr<IHostView> view;
    {
        kit::Engine e;
        e.pCamera = &camera;
        kit::CameraHost host(std::move(e));
        view = ComPtr<IHostView>(host.View());
        ASSERT_EQ(S_OK, view->GetCamera(&cam));
        ASSERT_EQ(S_OK, view->GetCameraState(&state));
    }
    float d = 0;
    EXPECT_EQ(E_FAIL, cam->GetDistance(&d));
    EXPECT_EQ(E_FAIL, cam->Translate(1, 0, 0));
    EXPECT_EQ(E_FAIL, view->Redraw(0));
    ComPtr<IHostCameraState> clone;
    EXPECT_EQ(E_FAIL, state->Clone(&clone));
    // The camera struct is still alive here, so a Translate that got through in spite of its
    // E_FAIL would show as an eye at x = 1.
    EXPECT_VEC3_NEAR(camera.eye, vt::V3(0, 0, 10), 0.0) << "the engine's camera is left alone";
}

}  // namespace
