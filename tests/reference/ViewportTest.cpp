// The reference host's view object: interfaces, viewport values, Redraw and listeners,
// overlay elements, reference counting.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "RefTestUtil.h"

using refhost::CReferenceHost;
using refhost::OverlayElement;

namespace {

// A frame listener that logs its calls and counts its references.
class CTestListener final : public IHostFrameListener {
public:
    // The log is borrowed, so it must outlive the listener. Listeners that share one log show the
    // order of calls among them.
    explicit CTestListener(std::vector<std::string>* pLog, std::string name) : m_pLog(pLog), m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // IUnknown and the listener interface get the same pointer, counted before it is returned.
        // ppv is written on both paths without a null check, so the caller must pass a real
        // address.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostFrameListener)) {
            AddRef();
            *ppv = static_cast<IHostFrameListener*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A plain counter, not atomic, so calls must come from one thread. Release does not delete at
    // zero, because the tests keep their listeners as local variables and read the count
    // afterwards.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD a, DWORD b) override {
        // Logged before the hook runs, so a listener that removes itself in the hook still shows
        // up for that frame.
        m_pLog->push_back(m_name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
        if (onFrameEnd) onFrameEnd();
        return E_FAIL;  // as the component does; the host does not look
    }
    // Starting at one means a listener added once reads 2, and reads 1 again when the host has let
    // go of it.
    ULONG m_cRef = 1;  // the test's own
    // Optional: FrameEnd skips it while it is empty. Tests use it to change the listener list in
    // the middle of a frame.
    std::function<void()> onFrameEnd;

private:
    std::vector<std::string>* m_pLog;
    std::string m_name;
};

// Each test starts with four references to the host's view, one per interface pointer, and
// teardown demands that none is left and none was released twice. Whatever a test obtains in its
// own locals is gone by then, because the test body has ended.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = rt::ViewOf(host);
        ASSERT_EQ(S_OK, view.As(viewport));
        ASSERT_EQ(S_OK, view.As(listeners));
        ASSERT_EQ(S_OK, view.As(overlay));
    }
    void TearDown() override {
        // The fixture's own pointers would otherwise be released only after TearDown returns, and
        // the count below would read 4 instead of 0.
        view.Reset();
        viewport.Reset();
        listeners.Reset();
        overlay.Reset();
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
    }

    // Declared before the interface pointers and therefore destroyed after them, since members are
    // destroyed in reverse order.
    CReferenceHost host;
    ComPtr<IHostView> view;
    ComPtr<IHostViewport> viewport;
    ComPtr<IHostListenerList> listeners;
    ComPtr<IHostOverlay> overlay;
    std::vector<std::string> log;
};

TEST_F(ViewportTest, ViewAnswersItsFourInterfacesWithOneIdentity) {
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(S_OK, view.As(a));
    ASSERT_EQ(S_OK, viewport.As(b));
    // COM's identity rule: asking any interface of one object for IUnknown must yield the same
    // pointer, so comparing raw pointers is enough to tell whether two interfaces belong to one
    // object.
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), host.View());
    ComPtr<IHostCamera> camera;
    EXPECT_EQ(E_NOINTERFACE, view.As(camera));
    void* p = &log;  // any non-null value, to see it cleared
    EXPECT_EQ(E_NOINTERFACE, view->QueryInterface(IID_IHostCameraFrame, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(E_POINTER, view->QueryInterface(IID_IHostView, nullptr));
    // Parts answer only their own interface.
    ComPtr<IHostCamera> cam = rt::CameraOf(host);
    ComPtr<IHostView> notView;
    EXPECT_EQ(E_NOINTERFACE, cam.As(notView));
}

TEST_F(ViewportTest, WindowSizeRenderSettingAndUnits) {
    LONG w = 0, h = 0;
    ASSERT_EQ(S_OK, viewport->GetWindowSize(&w, &h));
    EXPECT_EQ(200, w);
    EXPECT_EQ(200, h);
    ASSERT_EQ(S_OK, host.SetWindowSize(640, 480));
    // The refused size must leave the earlier one in place, which the next read confirms with 640
    // by 480.
    EXPECT_EQ(E_INVALIDARG, host.SetWindowSize(0, 480));
    ASSERT_EQ(S_OK, viewport->GetWindowSize(&w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    float aspect = 0;
    ASSERT_EQ(S_OK, rt::FrameOf(host)->GetAspect(&aspect));
    EXPECT_FLOAT_EQ(640.0f / 480.0f, aspect);
    EXPECT_EQ(E_POINTER, viewport->GetWindowSize(&w, nullptr));

    // Seeded with a value the host is not given, so a getter that returns S_OK without writing
    // would be noticed.
    float r = -1;
    host.SetRenderSetting(2.5f);
    ASSERT_EQ(S_OK, viewport->GetRenderSetting(&r));
    EXPECT_EQ(2.5f, r);

    host.SetUnits(7);
    ComPtr<IHostUnitsSource> units;
    ASSERT_EQ(S_OK, viewport->GetUnitsSource(&units));
    INT u = 0;
    ASSERT_EQ(S_OK, units->GetUnits(&u));
    EXPECT_EQ(7, u);
    units.Reset();
    host.SetUnitsSourceAvailable(false);
    // Any non-null address will do as a seed. It is never dereferenced and only shows that the
    // failing call clears the pointer.
    IHostUnitsSource* pNone = reinterpret_cast<IHostUnitsSource*>(&u);
    EXPECT_EQ(E_FAIL, viewport->GetUnitsSource(&pNone));
    EXPECT_EQ(nullptr, pNone);
}

TEST_F(ViewportTest, FrameTimesAreSettableOrMeasured) {
    // The seeds differ from the expected defaults of 0, 0.05 and FALSE, so each output must really
    // be written; 7 is neither TRUE nor FALSE.
    double t1 = -1, t2 = -1;
    BOOL noSample = 7;
    ASSERT_EQ(S_OK, viewport->GetFrameTimes(&t1, &t2, &noSample));
    EXPECT_EQ(0.0, t1);
    EXPECT_EQ(0.05, t2);
    EXPECT_EQ(FALSE, noSample);
    host.SetFrameTimes(0.01, 0.02, TRUE);
    ASSERT_EQ(S_OK, viewport->GetFrameTimes(&t1, &t2, &noSample));
    EXPECT_EQ(0.01, t1);
    EXPECT_EQ(0.02, t2);
    EXPECT_EQ(TRUE, noSample);
    EXPECT_EQ(E_POINTER, viewport->GetFrameTimes(&t1, nullptr, &noSample));

    // Measured: the frame lasts at least as long as its frame step keeps it busy.
    host.SetMeasureFrameTimes(true);
    // Spinning on the steady clock, which never runs backwards, guarantees at least 2 ms inside
    // Redraw. The check below is therefore a lower bound of 0.002 seconds, with no upper bound
    // because a busy machine may take longer.
    host.SetFrameCallback([](LONG) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2)) {
        }
    });
    ASSERT_EQ(S_OK, view->Redraw(0));
    ASSERT_EQ(S_OK, viewport->GetFrameTimes(&t1, &t2, &noSample));
    // Measuring replaces all three values set by hand earlier: 0.01 becomes 0, 0.02 becomes the
    // measured time and TRUE becomes FALSE.
    EXPECT_EQ(0.0, t1);
    EXPECT_GE(t2, 0.002);
    EXPECT_EQ(FALSE, noSample);
}

TEST_F(ViewportTest, NotifyAndZoomWindowAreRecorded) {
    ASSERT_EQ(S_OK, viewport->SetNotifyDMSinks(1));
    EXPECT_EQ(1, host.GetNotifyDMSinks());
    EXPECT_EQ(1u, host.NotifyDMSinksCalls());

    ASSERT_EQ(S_OK, viewport->PrepareZoomWindow(0.1f, 0.2f, 0.7f, 0.9f));
    float rect[4];
    host.GetZoomWindow(rect);
    EXPECT_EQ(0.1f, rect[0]);
    EXPECT_EQ(0.2f, rect[1]);
    EXPECT_EQ(0.7f, rect[2]);
    EXPECT_EQ(0.9f, rect[3]);
    // The forced result is returned to the caller, yet the call still counts, which makes two
    // calls in all.
    host.SetPrepareZoomWindowResult(E_ABORT);
    EXPECT_EQ(E_ABORT, viewport->PrepareZoomWindow(0, 0, 1, 1));
    EXPECT_EQ(2u, host.PrepareZoomWindowCalls());
}

TEST_F(ViewportTest, RedrawRendersThenRunsTheFrameStepThenCallsListeners) {
    CTestListener a(&log, "A");
    ASSERT_EQ(S_OK, listeners->AddListener(&a));
    host.SetRenderCallback([&](CReferenceHost& h, LONG f) {
        EXPECT_EQ(&host, &h);
        log.push_back("render " + std::to_string(f));
    });
    host.SetFrameCallback([&](LONG f) { log.push_back("frame " + std::to_string(f)); });
    ASSERT_EQ(S_OK, view->Redraw(3));
    ASSERT_EQ(S_OK, view->Redraw(2));
    // The callbacks and the listener write to one log, so this comparison fixes their order within
    // a frame. The redraw flags 3 and 2 reach both callbacks, while the listener gets zeros.
    EXPECT_EQ((std::vector<std::string>{"render 3", "frame 3", "A(0,0)", "render 2", "frame 2", "A(0,0)"}), log);
    EXPECT_EQ(2u, host.FrameCount());
    EXPECT_EQ(2, host.LastRedrawFlags());
    // The listener is a local and dies before the fixture's host. Left in the list, it would be
    // released through a dangling pointer when the host is destroyed.
    ASSERT_EQ(S_OK, listeners->RemoveListener(&a));
}

TEST_F(ViewportTest, ListenersAreHeldAndReleasedOneEntryAtATime) {
    CTestListener a(&log, "A"), b(&log, "B");
    ASSERT_EQ(S_OK, listeners->AddListener(&a));
    // Adding the same listener again makes a second entry with its own reference, so the count is
    // 1 + 2 = 3 and each redraw calls it twice.
    ASSERT_EQ(S_OK, listeners->AddListener(&a));
    ASSERT_EQ(S_OK, listeners->AddListener(&b));
    EXPECT_EQ(3u, a.m_cRef);
    EXPECT_EQ(2u, b.m_cRef);
    ASSERT_EQ(S_OK, view->Redraw(0));
    EXPECT_EQ((std::vector<std::string>{"A(0,0)", "A(0,0)", "B(0,0)"}), log);
    ASSERT_EQ(S_OK, listeners->RemoveListener(&a));
    EXPECT_EQ(2u, a.m_cRef);
    EXPECT_EQ(2u, host.ListenerCount());
    ASSERT_EQ(S_OK, listeners->RemoveListener(&a));
    // Both entries are gone, so a third removal is refused and must not release again; the count
    // stays at 1.
    EXPECT_EQ(E_INVALIDARG, listeners->RemoveListener(&a));
    EXPECT_EQ(E_POINTER, listeners->AddListener(nullptr));
    EXPECT_EQ(1u, a.m_cRef);
    ASSERT_EQ(S_OK, listeners->RemoveListener(&b));
    EXPECT_EQ(1u, b.m_cRef);
}

// A listener may remove itself during its FrameEnd; one removed by another is not called that frame.
TEST_F(ViewportTest, ListenersMayLeaveDuringTheFrame) {
    CTestListener a(&log, "A"), b(&log, "B"), c(&log, "C");
    a.onFrameEnd = [&] { listeners->RemoveListener(&a); };
    // In the first frame A logs and leaves, then B logs and removes C before its turn. In the
    // second frame only B is left, and its repeated removal of C finds nothing and is ignored. The
    // log is thus A, B, B.
    b.onFrameEnd = [&] { listeners->RemoveListener(&c); };
    for (CTestListener* p : {&a, &b, &c}) ASSERT_EQ(S_OK, listeners->AddListener(p));
    ASSERT_EQ(S_OK, view->Redraw(0));
    ASSERT_EQ(S_OK, view->Redraw(0));
    EXPECT_EQ((std::vector<std::string>{"A(0,0)", "B(0,0)", "B(0,0)"}), log);
    EXPECT_EQ(1u, a.m_cRef);
    EXPECT_EQ(1u, c.m_cRef);
    ASSERT_EQ(S_OK, listeners->RemoveListener(&b));
}

TEST_F(ViewportTest, DestroyingTheHostReleasesItsListeners) {
    CTestListener a(&log, "A");
    {
        // The list pointer is declared after the host and goes first, so the drop from 2
        // references to 1 can only come from the host letting go of its entry.
        CReferenceHost other;
        ComPtr<IHostListenerList> list;
        ASSERT_EQ(S_OK, QueryTo(other.View(), list));
        ASSERT_EQ(S_OK, list->AddListener(&a));
        EXPECT_EQ(2u, a.m_cRef);
    }
    EXPECT_EQ(1u, a.m_cRef);
}

// Describes a polyline with two coordinates per point, so pts must hold 2 * nPoints floats. The
// descriptor only points at them, and they must stay alive until CreateElement returns.
HostOverlayElementDesc LineDesc(const float* pts, DWORD nPoints = 2) {
    HostOverlayElementDesc d{};
    d.dwKind = HOST_OVERLAY_KIND_LINES;
    d.nPoints = nPoints;
    d.nCoordinates = 2;
    d.pPoints = pts;
    return d;
}

TEST_F(ViewportTest, OverlayElementsKeepCopiedPointsAttributesAndVisibility) {
    ComPtr<IHostOverlayGraphics> gfx;
    ASSERT_EQ(S_OK, overlay->GetGraphics(&gfx));
    float pts[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    HostOverlayElementDesc d = LineDesc(pts);
    DWORD e1 = 0, e2 = 0;
    ASSERT_EQ(S_OK, gfx->CreateElement(&d, &e1));
    pts[0] = 9.0f;  // the element keeps its own copy
    ASSERT_EQ(S_OK, gfx->CreateElement(&d, &e2));
    EXPECT_NE(0u, e1);
    EXPECT_NE(e1, e2);

    OverlayElement el;
    ASSERT_TRUE(host.GetElement(e1, &el));
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}), el.points);
    EXPECT_EQ(2u, el.nCoordinates);
    EXPECT_FALSE(el.bVisible);

    ASSERT_EQ(S_OK, overlay->SetElementVisible(e1, 1));
    ASSERT_TRUE(host.GetElement(e1, &el));
    EXPECT_TRUE(el.bVisible);
    const float colour[3] = {1, 0.5f, 0};
    ASSERT_EQ(S_OK, gfx->SetElementFloats(e1, HOST_OVERLAY_ATTR_COLOR, 3, colour));
    ASSERT_EQ(S_OK, gfx->SetElementFloat(e1, HOST_OVERLAY_ATTR_LINE_WIDTH, 2.0f));
    // A second write replaces the first instead of adding to it, so the attribute reads back as
    // the single value 3.
    ASSERT_EQ(S_OK, gfx->SetElementFloat(e1, HOST_OVERLAY_ATTR_LINE_WIDTH, 3.0f));
    std::vector<float> v;
    ASSERT_TRUE(host.GetElementAttribute(e1, HOST_OVERLAY_ATTR_COLOR, &v));
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0}), v);
    ASSERT_TRUE(host.GetElementAttribute(e1, HOST_OVERLAY_ATTR_LINE_WIDTH, &v));
    EXPECT_EQ((std::vector<float>{3.0f}), v);
    // Attributes belong to one element: the second one came from the same descriptor but has no
    // colour, and asking for an unset attribute returns false.
    EXPECT_FALSE(host.GetElementAttribute(e2, HOST_OVERLAY_ATTR_COLOR, &v));

    ASSERT_EQ(S_OK, gfx->DeleteElement(e1));
    EXPECT_EQ((std::vector<DWORD>{e2}), host.ElementIds());
    // A deleted id stays unusable: deleting it again, showing it and setting an attribute are all
    // refused.
    EXPECT_EQ(E_INVALIDARG, gfx->DeleteElement(e1));
    EXPECT_EQ(E_INVALIDARG, overlay->SetElementVisible(e1, 1));
    EXPECT_EQ(E_INVALIDARG, gfx->SetElementFloat(e1, 2, 1.0f));
}

TEST_F(ViewportTest, MalformedOverlayElementsAreRefused) {
    ComPtr<IHostOverlayGraphics> gfx;
    ASSERT_EQ(S_OK, overlay->GetGraphics(&gfx));
    const float pts[6] = {0, 0, 1, 1, 2, 2};
    struct Case {
        HostOverlayElementDesc desc;
        HRESULT hr;
    };
    HostOverlayElementDesc wrongKind = LineDesc(pts);
    wrongKind.dwKind = 0x1005;
    HostOverlayElementDesc onePoint = LineDesc(pts, 1);
    HostOverlayElementDesc fourCoords = LineDesc(pts);
    // Two points of four coordinates would need 8 floats and pts has 6, so the host must reject
    // the count before it reads the points.
    fourCoords.nCoordinates = 4;
    HostOverlayElementDesc noPoints = LineDesc(nullptr);
    const float nan[4] = {0, std::numeric_limits<float>::quiet_NaN(), 1, 1};
    HostOverlayElementDesc nanPoint = LineDesc(nan);
    const Case cases[] = {{wrongKind, E_INVALIDARG}, {onePoint, E_INVALIDARG}, {fourCoords, E_INVALIDARG},
                          {noPoints, E_POINTER},     {nanPoint, E_INVALIDARG}};
    for (const Case& c : cases) {
        // A recognisable seed shows that a refused call leaves the id alone, unlike a failing
        // QueryInterface, which clears its output.
        DWORD e = 0xdeadbeef;
        EXPECT_EQ(c.hr, gfx->CreateElement(&c.desc, &e));
        EXPECT_EQ(0xdeadbeefu, e);
    }
    DWORD e = 0;
    const HostOverlayElementDesc good = LineDesc(pts);
    EXPECT_EQ(E_POINTER, gfx->CreateElement(nullptr, &e));
    // With nowhere to put the id, the call must fail without creating anything, or an element
    // nobody can name would remain. The empty id list below checks this.
    EXPECT_EQ(E_POINTER, gfx->CreateElement(&good, nullptr));
    EXPECT_TRUE(host.ElementIds().empty());
    // This element is not deleted. Elements belong to the host and are not references, so teardown
    // still finds a count of zero.
    ASSERT_EQ(S_OK, gfx->CreateElement(&good, &e));
    EXPECT_EQ(E_INVALIDARG, gfx->SetElementFloats(e, 2, -1, pts));
    EXPECT_EQ(E_POINTER, gfx->SetElementFloats(e, 2, 2, nullptr));
}

// Everything handed out is counted until released, across every kind of object.
TEST_F(ViewportTest, LiveReferencesCountEveryObjectHandedOut) {
    const LONG base = host.LiveReferences();  // the fixture's four view interfaces
    EXPECT_EQ(4, base);
    {
        ComPtr<IHostCamera> camera = rt::CameraOf(host);
        ComPtr<IHostCameraFrame> frame;
        ASSERT_EQ(S_OK, camera->GetFrame(&frame));
        ComPtr<IHostCameraState> state, clone;
        ASSERT_EQ(S_OK, camera->GetState(&state));
        ASSERT_EQ(S_OK, state->Clone(&clone));
        ComPtr<IHostPerspectiveCamera> persp;
        ASSERT_EQ(S_OK, clone.As(persp));
        ComPtr<IHostUnitsSource> units;
        ASSERT_EQ(S_OK, viewport->GetUnitsSource(&units));
        ComPtr<IHostOverlayGraphics> gfx;
        ASSERT_EQ(S_OK, overlay->GetGraphics(&gfx));
        // The seven are camera, frame, state, clone, persp, units and gfx. The clone and persp are
        // two references to one snapshot, hence a single live snapshot; the state from GetState is
        // not one.
        EXPECT_EQ(base + 7, host.LiveReferences());
        EXPECT_EQ(1, host.LiveSnapshots());
    }
    EXPECT_EQ(base, host.LiveReferences());
    EXPECT_EQ(0, host.LiveSnapshots());
}

// A release without a reference out is noticed, not counted.
TEST(ReferenceCounting, OverReleaseIsNoticed) {
    // A separate host is used because the fixture's teardown would fail on the deliberate extra
    // release.
    CReferenceHost host;
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    // Detach gives up the pointer without releasing it, so the test makes both Release calls
    // itself. The second comes at zero references and needs the camera object to exist still; the
    // host stays in scope until the end.
    IHostCamera* raw = camera.Detach();
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(1, host.OverReleases());
    EXPECT_EQ(0, host.LiveReferences());
}

// Objects outlive the host object while references are out.
TEST_F(ViewportTest, ObjectsOutliveTheHostWhileHeld) {
    ComPtr<IHostCamera> camera;
    ComPtr<IHostCameraState> snap;
    {
        CReferenceHost other;
        camera = rt::CameraOf(other);
        // The clone is taken while the distance is still 10. It must keep that value when the
        // camera is later moved to 3.
        snap = rt::CloneOf(rt::StateOf(other).Get());
        ComPtr<IHostView> v = rt::ViewOf(other);
        ASSERT_EQ(S_OK, v->Redraw(0));
    }
    ASSERT_EQ(S_OK, camera->SetDistance(3));
    float d = 0;
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_FLOAT_EQ(3.0f, d);
    ComPtr<IHostCameraState> live;
    ASSERT_EQ(S_OK, camera->GetState(&live));
    // Copying into the live state writes through to the camera, so its distance goes from 3 back
    // to the snapshot's 10, although the host object is already gone.
    ASSERT_EQ(S_OK, live->CopyFrom(snap.Get()));
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_FLOAT_EQ(10.0f, d);
}

// The component binds to the reference host and gives back everything it obtained.
TEST_F(ViewportTest, ComponentBindingReleasesEverything) {
    const LONG base = host.LiveReferences();
    {
        // The inner scope destroys the component before the counts are read again, so everything
        // it took must have been returned by then.
        ComPtr<IVantor2> vantor = vt::CreateVantor();
        ASSERT_TRUE(vantor);
        ASSERT_EQ(S_OK, vantor->SetView3DObjectInterface(host.View()));
        EXPECT_EQ(base + 3, host.LiveReferences());  // view, viewport, camera
    }
    EXPECT_EQ(base, host.LiveReferences());
    EXPECT_EQ(0, host.OverReleases());
}

}  // namespace
