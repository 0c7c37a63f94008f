// The OpenSceneGraph host without a graphics context: its host interfaces
// against the reference host's (the same semantics for the same calls), the
// OSG camera they drive, picking with OSG's intersector, states, listeners,
// overlay elements and references.
#include <gtest/gtest.h>

#include <osg/ComputeBoundsVisitor>
#include <osg/Group>
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>

#include <unistd.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>

#include "OsgRig.h"
#include "support/HostComparison.h"
#include "reference/ReferenceHost.h"

namespace {

// Runs the OpenSceneGraph host beside a reference host, or alone against known numbers, and checks
// that cameras, picks, states, listeners and overlays behave as the interfaces promise. One box
// list builds both scenes, and a helper gives both hosts the same window, pose and projection
// before calls are compared. Most tests keep their interface pointers in an inner block; when it
// closes, the rig is released and the host is asked whether references remain. That order matters,
// since a pointer still held would count as a leak.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Boxes = vt::SceneBox;
// Both scene builders read this one list, so a difference in picks or bounds comes from the hosts
// and not from the data.
const auto& kBoxes = vt::kComparisonBoxes;

// Returns an owning pointer. Tests pass its raw pointer on within the same expression, so the
// receiver has to take its own reference before the temporary goes.
osg::ref_ptr<osg::Group> OsgScene() {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const Boxes& b : kBoxes) root->addChild(osghost::MakeBox(b.min, b.max, RGB(200, 200, 200), osghost::Shading::Flat));
    return root;
}

// A failing ASSERT leaves just this function, so callers have to look for the failure themselves.
void ReferenceScene(refhost::CReferenceHost& ref) {
    for (const Boxes& b : kBoxes) ASSERT_EQ(S_OK, ref.Scene().AddBox(b.min, b.max));
}

// The reference host beside the rig: the same boxes, window size and camera
// (eye, looking at (0, 1, 0), upright) in the same projection.
void SameCamera(ot::CRig& rig, refhost::CReferenceHost& ref, LONG w, LONG h, const float (&eye)[3], float fOrthoHeight,
                bool bOrtho) {
    // A fatal failure in here does not stop the calling test by itself, which is why the tests
    // wrap SameCamera in ASSERT_NO_FATAL_FAILURE.
    ReferenceScene(ref);
    ASSERT_EQ(S_OK, ref.SetWindowSize(w, h));
    osghost::CameraPose pose;
    pose.eye.set(eye[0], eye[1], eye[2]);
    pose.target.set(0, 1, 0);
    pose.bOrtho = bOrtho;
    pose.orthoHeight = fOrthoHeight;
    ASSERT_EQ(S_OK, rig.host->SetPose(pose));
    // The reference host gets its up vector explicitly while the pose keeps its default one, so
    // the two cameras match as long as that default is +y.
    const float target[3] = {0, 1, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(S_OK, ref.SetCamera(eye, target, up));
    // The orthographic height is set in perspective runs too, so that state which is not in use at
    // the moment also starts equal.
    ASSERT_EQ(S_OK, ref.SetOrthoHeight(fOrthoHeight));
    ref.SetProjection(bOrtho ? refhost::Projection::Orthographic : refhost::Projection::Perspective);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed query is
// reported, but the caller still receives the pointer and goes on.
template <class I>
ComPtr<I> Get(IUnknown* p) {
    ComPtr<I> r;
    EXPECT_EQ(S_OK, QueryTo(p, r));
    return r;
}

using Ifaces = vt::HostIfaces;
using Reads = vt::HostReads;
Reads Read(Ifaces& h) { return vt::ReadHost(h); }
void ExpectSame(const Reads& a, const Reads& b, const std::string& what) { vt::ExpectSameReads(a, b, what); }

TEST(OsgHost, CameraCallsMatchTheReferenceHostAndDriveTheOsgCamera) {
    // A fresh rig and reference host are built for each projection, so no state from the first
    // pass reaches the second.
    for (bool bOrtho : {false, true}) {
        SCOPED_TRACE(bOrtho ? "orthographic" : "perspective");
        ot::CRig rig(OsgScene().get(), 800, 600, false);
        refhost::CReferenceHost ref;
        ASSERT_NO_FATAL_FAILURE(SameCamera(rig, ref, 800, 600, {3, 4, 10}, 8, bOrtho));
        {
            // Both sets hold references to host interfaces, so they live in this block and are
            // gone before the release checks below.
            Ifaces o(rig.host->View()), r(ref.View());
            osg::Matrixd before;
            // The first callback saves the OSG view matrix ahead of a call; the second checks the
            // matrix after it, and uses the saved one to show that a refused call changed nothing.
            vt::CompareHostCalls(
                o, r, vt::HostCallTable(vt::kEveryHost),
                [&](const vt::HostCall&) { before = rig.viewer->getCamera()->getViewMatrix(); },
                [&](const vt::HostCall& op, HRESULT hrOsg, const Reads& ro) {
                    // The OSG camera holds what the interfaces report, and a refusal left it alone.
                    const osg::Matrixd& view = rig.viewer->getCamera()->getViewMatrix();
                    // The tolerance is absolute for small elements and relative for large ones: an
                    // element of 0.3 may differ by 0.00001, one of 1000 by 0.01.
                    for (int i = 0; i < 16; ++i)
                        EXPECT_NEAR(ro.m[i], view.ptr()[i], 1e-5 * std::max(1.0, std::fabs(view.ptr()[i]))) << op.name << " " << i;
                    if (FAILED(hrOsg)) {
                        // Compared exactly, since a refused call should not write the matrix at
                        // all, not even with rounding differences.
                        EXPECT_EQ(before, view) << op.name;
                    }
                    EXPECT_TRUE(ot::MatrixFinite(view)) << op.name;
                    EXPECT_TRUE(ot::MatrixFinite(rig.viewer->getCamera()->getProjectionMatrix())) << op.name;
                });
            // The projection matrix carries the projection the state reports.
            double fovy, aspect, zn, zf, l, rr, b, t;
            const osg::Matrixd& proj = rig.viewer->getCamera()->getProjectionMatrix();
            if (bOrtho) {
                // getOrtho returns false for a matrix that is not orthographic, so this also
                // checks the kind of projection before the values are used.
                ASSERT_TRUE(proj.getOrtho(l, rr, b, t, zn, zf));
                // The expected height is read from the reference host after the calls, because
                // they may have changed the 8 set at the start.
                EXPECT_NEAR(ref.GetOrthoHeight(), t - b, 1e-4);
                EXPECT_NEAR(800.0 / 600.0, (rr - l) / (t - b), 1e-9);
                EXPECT_EQ(0.0, zn);  // nothing behind the eye's plane is drawn
            } else {
                // As above, a matrix of the wrong kind makes the decomposition fail and ends the
                // test before unset values are read.
                ASSERT_TRUE(proj.getPerspective(fovy, aspect, zn, zf));
                EXPECT_NEAR(45.0, fovy, 1e-9);
                EXPECT_NEAR(800.0 / 600.0, aspect, 1e-9);
                EXPECT_GT(zn, 0.0);
            }
        }
        // The rig lets go of its own references first; what the host still counts after that was
        // leaked by the calls.
        rig.Release();
        ot::ExpectAllReleased(*rig.host);
        EXPECT_EQ(0, ref.LiveReferences());
    }
}

TEST(OsgHost, ReadsBackAViewMatrixSetByTheApplication) {
    ot::CRig rig(OsgScene().get(), 640, 480, false);
    osghost::CameraPose pose;
    pose.eye.set(0, 0, 10);
    pose.target.set(0, 0, 4);  // distance 6
    ASSERT_EQ(S_OK, rig.host->SetPose(pose));
    // The application writes the camera directly, past the host. The eye is at (5, 1, 0) looking
    // along -x, and this matrix says nothing of how far away the target is.
    rig.viewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(5, 1, 0), osg::Vec3d(0, 1, 0), osg::Vec3d(0, 1, 0));
    {
        Ifaces h(rig.host->View());
        const Reads r = Read(h);
        EXPECT_NEAR(5.0f, r.eye[0], 1e-5);
        EXPECT_NEAR(1.0f, r.eye[1], 1e-5);
        EXPECT_NEAR(6.0f, r.dist, 1e-5);  // the distance the matrix cannot hold is kept
        // The target is rebuilt from the kept distance: the eye's x of 5 minus 6 along the view
        // direction gives -1, not the 0 passed to the look-at call.
        EXPECT_NEAR(-1.0f, r.target[0], 1e-5);
        EXPECT_NEAR(1.0f, r.up[1], 1e-6);
        // A non-finite matrix from elsewhere is not taken: the host writes its last valid pose back.
        osg::Matrixd bad;
        // One bad element in an otherwise identity matrix is enough for the whole matrix to be
        // turned down.
        bad(0, 0) = std::numeric_limits<double>::quiet_NaN();
        rig.viewer->getCamera()->setViewMatrix(bad);
        // The read has to come before the camera is checked, since it is during the read that the
        // host notices the bad matrix and replaces it.
        const Reads r2 = Read(h);
        EXPECT_NEAR(5.0f, r2.eye[0], 1e-5);
        EXPECT_TRUE(ot::MatrixFinite(rig.viewer->getCamera()->getViewMatrix()));
    }
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

// Picks of the OSG intersector against the reference host's BVH on the same
// scene, over a grid of pixels, in both projections.
TEST(OsgHost, PicksAgreeWithTheReferenceHost) {
    // Orthographic pick rays are parallel and perspective ones meet at the eye, so each projection
    // exercises different ray construction.
    for (bool bOrtho : {false, true}) {
        SCOPED_TRACE(bOrtho ? "orthographic" : "perspective");
        ot::CRig rig(OsgScene().get(), 160, 120, false);
        refhost::CReferenceHost ref;
        ASSERT_NO_FATAL_FAILURE(SameCamera(rig, ref, 160, 120, {6, 5, 14}, 16, bOrtho));
        int nHits = 0, nMisses = 0;
        // Steps of 7 pixels give 18 rows (0 to 119) and 23 columns (0 to 154), 414 picks for each
        // projection.
        for (LONG y = 0; y < 120; y += 7) {
            for (LONG x = 0; x < 160; x += 7) {
                float po[3] = {0, 0, 0}, no[3] = {0, 0, 0}, pr[3] = {0, 0, 0}, nr[3] = {0, 0, 0};
                const HRESULT ho = rig.host->Pick(x, y, po, no), hr = ref.Pick(x, y, pr, nr);
                // Stops at the first pixel where one host hits and the other misses, as the points
                // and normals would not be comparable.
                ASSERT_EQ(SUCCEEDED(hr), SUCCEEDED(ho)) << x << ", " << y;
                // Both hosts missed here, so there is no point to compare; the miss is still
                // counted for the check after the loops.
                if (FAILED(ho)) {
                    ++nMisses;
                    continue;
                }
                ++nHits;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(pr[i], po[i], 1e-3) << x << ", " << y;
                    EXPECT_NEAR(nr[i], no[i], 1e-5) << x << ", " << y;
                }
            }
        }
        // The grid sees both the boxes and the sky.
        EXPECT_GT(nHits, 100);
        EXPECT_GT(nMisses, 10);
    }
}

// The viewer's zoom to a rectangle (type 5) on the OSG host: a box in front of
// a far wall, the target behind the box; the rectangle around the box's front
// face ends with the eye in front of it, in both projections. The viewer's fit
// margin keeps the whole box inside the view after ViewAll.
TEST(OsgHost, ZoomToARectangleEndsInFrontOfTheNearSurface) {
    for (bool bOrtho : {false, true}) {
        SCOPED_TRACE(bOrtho ? "orthographic" : "perspective");
        const float lo[3] = {2, 1, -2}, hi[3] = {4, 3, 2};
        // The wall lies at z = -30, far behind the box, so a zoom that took its depth from the
        // wall or the old target would fail the checks on the target's z.
        const float w0[3] = {-40, -40, -31}, w1[3] = {40, 40, -30};
        osg::ref_ptr<osg::Group> scene = new osg::Group;
        scene->addChild(osghost::MakeBox(lo, hi, 0x00808080u, osghost::Shading::Flat));
        scene->addChild(osghost::MakeBox(w0, w1, 0x00404040u, osghost::Shading::Flat));
        ot::CRig rig(scene.get(), 300, 200, false);
        ASSERT_TRUE(rig.ok);
        {
            osghost::CameraPose pose;
            pose.eye.set(0, 0, 10);
            pose.target.set(0, 0, -20);
            pose.bOrtho = bOrtho;
            pose.orthoHeight = 16;
            ASSERT_EQ(S_OK, rig.host->SetPose(pose));
            // The front face (z = 2, 8 in front of the eye) spans x 2..4, y 1..3.
            double l, t, r, b;
            if (bOrtho) {
                // The window's aspect is 300 / 200 = 1.5, so a height of 16 spans a width of 24.
                // The fractions run from the top left: l = 0.583, r = 0.667, t = 0.3125, b =
                // 0.4375.
                l = 0.5 + 2.0 / (16.0 * 1.5), r = 0.5 + 4.0 / (16.0 * 1.5), t = 0.5 - 3.0 / 16.0, b = 0.5 - 1.0 / 16.0;
            } else {
                // Height of the view at the face's depth, 8 in front of the eye, with half of a 45
                // degree field: 16 * tan(22.5°) = 6.63. That gives l = 0.70, r = 0.90, t = 0.05, b
                // = 0.35.
                const double h = 2.0 * 8.0 * std::tan(22.5 * 3.14159265358979 / 180.0);
                l = 0.5 + 2.0 / (h * 1.5), r = 0.5 + 4.0 / (h * 1.5), t = 0.5 - 3.0 / h, b = 0.5 - 1.0 / h;
            }
            // The edges go in as top, left, bottom, right, which is not the order in which they
            // are computed above.
            ASSERT_EQ(S_OK, rig.v->ZoomWindowExt(float(t), float(l), float(b), float(r), 5));
            const osghost::CameraPose& after = rig.host->Pose();
            // The eye must stay in front of the face by more than a hundredth of the starting
            // distance of 8, so beyond z = 2.08.
            EXPECT_GT(after.eye.z(), 2.0 + 0.01 * 8.0);
            EXPECT_NEAR(2.0, after.target.z(), 1e-3);
            // The face's centre is at the view's centre.
            EXPECT_NEAR(3.0, after.target.x(), 1e-3);
            EXPECT_NEAR(2.0, after.target.y(), 1e-3);

            // ViewAll with the viewer's margin: the sphere grown by it, the distance
            // (orthographic: the height) larger by the same factor.
            ASSERT_EQ(S_OK, rig.v->ViewAll());
            // Copied by value, so the second ViewAll cannot change the numbers it is to be
            // compared with.
            const osghost::CameraPose tight = rig.host->Pose();
            rig.host->SetFitMargin(1.08f);
            ASSERT_EQ(S_OK, rig.v->ViewAll());
            const osghost::CameraPose& all = rig.host->Pose();
            if (bOrtho) {
                // A parallel view does not grow or shrink with distance, so the margin has to show
                // up in the height.
                EXPECT_NEAR(1.08, all.orthoHeight / tight.orthoHeight, 1e-5);
            } else {
                // At a fixed field of view the fitting distance is proportional to the sphere's
                // radius, so a radius 1.08 times larger moves the eye 1.08 times as far from the
                // target.
                EXPECT_NEAR(1.08, (all.target - all.eye).length() / (tight.target - tight.eye).length(), 1e-5);
            }
        }
        rig.Release();
        ot::ExpectAllReleased(*rig.host);
    }
}

// vantor-osgviewer's models stand up for its +y camera: real files
// (assimp-testmodels) read by the OpenSceneGraph plugins as the viewer reads
// them. The 3DS scene rests on the ground at y = 0 (its plugin gives z-up), the
// duck stands above y = 0 (the COLLADA plugin gives z-up in centimetres), the
// spider (OBJ, y-up) and the dog (PLY, y-up) are left as they are.
TEST(OsgHost, ModelsOfEveryPluginStandUpForTheViewersCamera) {
    const std::string root = "/usr/share/assimp/models/";
    // One file is probed for the whole package; without it the test is skipped rather than failed.
    if (access((root + "OBJ/spider.obj").c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-testmodels is not installed";
    const struct {
        const char* file;
        float yMin, yMax;  // the expected vertical extent
        // Absolute, in the model's own units, and therefore looser for the tall duck than for the
        // dog, which is 1.52 high.
        float tol;
    } cases[] = {
        {"3DS/CameraRollAnim.3ds", 0.0f, 38.7f, 0.05f},
        {"Collada/duck.dae", 9.93f, 164.0f, 0.5f},
        {"OBJ/spider.obj", -42.2f, 37.5f, 0.1f},
        {"PLY/Wuson.ply", 0.0f, 1.52f, 0.01f},
    };
    // Stops the OBJ reader from applying its default turn from y-up to z-up, which would lay the
    // spider on its side for this camera.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("noRotation");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = root + c.file;
        osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path, options.get());
        ASSERT_TRUE(node) << "no plugin read it";
        // The extension tells StandUp which reader's convention the model follows: duck.dae is
        // passed with "dae".
        osg::ref_ptr<osg::Node> up = osghost::StandUp(node.get(), osgDB::getLowerCaseFileExtension(path));
        osg::ComputeBoundsVisitor bounds;
        // The visitor applies the transforms it meets, so a rotation placed above the model counts
        // in the measured extent.
        up->accept(bounds);
        const osg::BoundingBox& b = bounds.getBoundingBox();
        EXPECT_NEAR(c.yMin, b.yMin(), c.tol);
        EXPECT_NEAR(c.yMax, b.yMax(), c.tol);
    }
}

TEST(OsgHost, BoundsOfTheSceneGraphAndOfAnEmptyScene) {
    ot::CRig rig(OsgScene().get(), 64, 64, false);
    ComPtr<IHostView> view = Get<IHostView>(rig.host->View());
    float mn[3], mx[3];
    ASSERT_EQ(S_OK, view->UpdateBBox());
    ASSERT_EQ(S_OK, view->GetBBox(mn, mx));
    EXPECT_FLOAT_EQ(-20.0f, mn[0]);
    EXPECT_FLOAT_EQ(-1.0f, mn[1]);
    EXPECT_FLOAT_EQ(20.0f, mx[2]);
    EXPECT_FLOAT_EQ(6.0f, mx[1]);
    // Swapping the scene does not by itself refresh the bounds the test reads, so UpdateBBox is
    // called again before GetBBox.
    rig.viewer->setSceneData(new osg::Group);
    ASSERT_EQ(S_OK, view->UpdateBBox());
    ASSERT_EQ(S_OK, view->GetBBox(mn, mx));
    // An empty scene yields an inverted box, with the minimum above the maximum, so callers can
    // tell it from a box of zero size.
    EXPECT_EQ(FLT_MAX, mn[0]);
    EXPECT_EQ(-FLT_MAX, mx[2]);
    const POINT pt = {32, 32};
    float p[3], n[3];
    // The pixel is the middle of the 64 by 64 window; with an empty scene the pick must fail
    // rather than return a point.
    EXPECT_EQ(E_FAIL, view->Pick(&pt, p, n));
    view.Reset();
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

TEST(OsgHost, StatesCloneCopyAndInterpolate) {
    ot::CRig rig(OsgScene().get(), 200, 100, false);
    refhost::CReferenceHost ref;
    ASSERT_EQ(S_OK, ref.SetWindowSize(200, 100));
    ASSERT_EQ(S_OK, rig.host->SetPose(osghost::CameraPose()));  // the reference host's start pose
    {
        Ifaces o(rig.host->View()), r(ref.View());
        ExpectSame(Read(o), Read(r), "start");
        // Index 0 belongs to the OSG host and 1 to the reference host; a holds the snapshots from
        // before the moves and b those from after them.
        ComPtr<IHostCameraState> a[2], b[2];
        Ifaces* hosts[2] = {&o, &r};
        for (int k = 0; k < 2; ++k) {
            Ifaces& h = *hosts[k];
            ASSERT_EQ(S_OK, h.state->Clone(&a[k]));
            // The same turn, roll and change of distance on both hosts makes the two snapshots
            // differ in direction, up vector and distance, so interpolation has something to blend
            // in each.
            ASSERT_EQ(S_OK, h.camera->RotateAboutTarget(0.2f, 1, 0, 120));
            ASSERT_EQ(S_OK, h.camera->Roll(30));
            ASSERT_EQ(S_OK, h.camera->SetDistance(4));
            ASSERT_EQ(S_OK, h.state->Clone(&b[k]));
        }
        // Just the OSG host's own two clones count here; the other two live in the reference host.
        EXPECT_EQ(2, rig.host->LiveSnapshots());
        // Saved while the camera still stands where b was taken, for comparison once the
        // interpolations have moved it.
        const Reads end = Read(o);
        // The ends 0 and 1 are included, where the result should be the snapshots themselves,
        // along with uneven steps between them.
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            ASSERT_EQ(S_OK, o.camera->Interpolate(a[0].Get(), b[0].Get(), t));
            ASSERT_EQ(S_OK, r.camera->Interpolate(a[1].Get(), b[1].Get(), t));
            ExpectSame(Read(o), Read(r), "t = " + std::to_string(t));
        }
        // The first snapshot did not follow the camera; CopyFrom brings it back.
        ASSERT_EQ(S_OK, o.state->CopyFrom(a[0].Get()));
        ASSERT_EQ(S_OK, r.state->CopyFrom(a[1].Get()));
        ExpectSame(Read(o), Read(r), "CopyFrom");
        ASSERT_EQ(S_OK, o.state->CopyFrom(b[0].Get()));
        ExpectSame(Read(o), end, "CopyFrom the end");
        // A perspective snapshot answers no orthographic height.
        ComPtr<IHostOrthoCamera> oa;
        EXPECT_EQ(E_NOINTERFACE, a[0].As(oa));
        EXPECT_EQ(E_INVALIDARG, o.camera->Interpolate(a[0].Get(), b[0].Get(), kNaN));
        EXPECT_EQ(E_POINTER, o.camera->Interpolate(nullptr, b[0].Get(), 0.5f));
        // A state of another host is not taken.
        EXPECT_EQ(E_INVALIDARG, o.state->CopyFrom(a[1].Get()));
        // The foreign state is the first argument and the second is valid, so one state from
        // another host is enough for a refusal.
        EXPECT_EQ(E_INVALIDARG, o.camera->Interpolate(a[1].Get(), b[0].Get(), 0.5f));
    }
    // The snapshot pointers went out of scope with the block above, which must have destroyed the
    // clones.
    EXPECT_EQ(0, rig.host->LiveSnapshots());
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
    EXPECT_EQ(0, ref.LiveReferences());
}

// A listener that counts frames and may remove itself.
class CCountingListener final : public IHostFrameListener {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostFrameListener)) {
            AddRef();
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Counts from zero and destroys nothing, because the listener lives on the test's stack. The
    // count is thus the number of references others hold, and zero means the list has let go.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    // The frame is counted before the removal, so a listener that leaves still records the frame
    // in which it left. The removal happens inside the callback, and the list has to cope with
    // changing while it notifies.
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD, DWORD) override {
        ++m_nFrames;
        if (m_pRemoveFrom) (void)m_pRemoveFrom->RemoveListener(this);
        return S_OK;
    }
    ULONG m_cRef = 0;
    int m_nFrames = 0;
    // Borrowed, not counted: the test's list pointer must stay alive while frames can still run.
    // Null means the listener stays registered.
    IHostListenerList* m_pRemoveFrom = nullptr;
};

TEST(OsgHost, ListenersFrameTimesAndViewportValues) {
    ot::CRig rig(OsgScene().get(), 300, 200, false);
    int nFramesRun = 0;
    // Counts the frames the host asks for, so the test can tell a redraw that ran from one that
    // merely returned success.
    rig.host->SetFrameFunction([&] { ++nFramesRun; });
    {
        ComPtr<IHostView> view = Get<IHostView>(rig.host->View());
        ComPtr<IHostListenerList> list = Get<IHostListenerList>(rig.host->View());
        ComPtr<IHostViewport> vp = Get<IHostViewport>(rig.host->View());
        CCountingListener stay, leave;
        leave.m_pRemoveFrom = list.Get();
        ASSERT_EQ(S_OK, list->AddListener(&stay));
        ASSERT_EQ(S_OK, list->AddListener(&leave));
        // Both listeners see this frame, and the second one takes itself off the list at its end;
        // the next redraw then reaches the first alone, giving counts of 2 and 1.
        ASSERT_EQ(S_OK, view->Redraw(HOST_REDRAW_IMMEDIATE));
        ASSERT_EQ(S_OK, view->Redraw(HOST_REDRAW_INTERIM));
        EXPECT_EQ(2, nFramesRun);
        EXPECT_EQ(2, stay.m_nFrames);
        EXPECT_EQ(1, leave.m_nFrames);
        EXPECT_EQ(0u, leave.m_cRef);
        // The listener already removed itself, so a second removal finds nothing and is refused.
        EXPECT_EQ(E_INVALIDARG, list->RemoveListener(&leave));
        ASSERT_EQ(S_OK, list->RemoveListener(&stay));
        EXPECT_EQ(0u, stay.m_cRef);
        // The starting values differ from the results expected below, so an output that the call
        // does not write is noticed.
        double t1 = -1, t2 = -1;
        BOOL bNoSample = TRUE;
        ASSERT_EQ(S_OK, vp->GetFrameTimes(&t1, &t2, &bNoSample));
        EXPECT_EQ(0.0, t1);
        EXPECT_GT(t2, 0.0);
        EXPECT_LE(t2, 0.25);
        EXPECT_FALSE(bNoSample);
        LONG w = 0, h = 0;
        ASSERT_EQ(S_OK, vp->GetWindowSize(&w, &h));
        EXPECT_EQ(300, w);
        EXPECT_EQ(200, h);
        float fSetting = 0;
        // Set on the OSG camera and read through the viewport, which shows that the render setting
        // is the camera's LOD scale. 2.5 is exact in a float, so equality is fair.
        rig.viewer->getCamera()->setLODScale(2.5f);
        ASSERT_EQ(S_OK, vp->GetRenderSetting(&fSetting));
        EXPECT_EQ(2.5f, fSetting);
        EXPECT_EQ(E_INVALIDARG, vp->PrepareZoomWindow(0.1f, kNaN, 0.5f, 0.6f));
        ASSERT_EQ(S_OK, vp->PrepareZoomWindow(0.1f, 0.2f, 0.5f, 0.6f));
        float rect[4];
        // The rectangle comes back in the order it was passed in, so index 1 holds 0.2 and index 3
        // holds 0.6.
        rig.host->GetZoomWindow(rect);
        EXPECT_EQ(0.2f, rect[1]);
        EXPECT_EQ(0.6f, rect[3]);
    }
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

TEST(OsgHost, OverlayElementsAreCheckedAndKept) {
    ot::CRig rig(OsgScene().get(), 64, 64, false);
    {
        ComPtr<IHostOverlay> overlay = Get<IHostOverlay>(rig.host->View());
        ComPtr<IHostOverlayGraphics> g;
        ASSERT_EQ(S_OK, overlay->GetGraphics(&g));
        // Six floats serve two shapes: three points with two coordinates, or two points with
        // three. The four-coordinate case would need eight, more than the array has, so it must be
        // refused before the points are read.
        const float pts[6] = {0, 0, 0.1f, 0.1f, 0.2f, 0};
        const float bad[4] = {0, kNaN, 1, 1};
        struct Case {
            const char* name;
            HostOverlayElementDesc desc;
            HRESULT hr;
        } cases[] = {
            {"two points", {HOST_OVERLAY_KIND_LINES, 0, 2, 2, pts, {0, 0, 0}}, S_OK},
            {"three 2-d points", {HOST_OVERLAY_KIND_LINES, 0, 3, 2, pts, {0, 0, 0}}, S_OK},
            {"two 3-d points", {HOST_OVERLAY_KIND_LINES, 0, 2, 3, pts, {0, 0, 0}}, S_OK},
            {"other kind", {0x1001, 0, 2, 2, pts, {0, 0, 0}}, E_INVALIDARG},
            {"one point", {HOST_OVERLAY_KIND_LINES, 0, 1, 2, pts, {0, 0, 0}}, E_INVALIDARG},
            {"four coordinates", {HOST_OVERLAY_KIND_LINES, 0, 2, 4, pts, {0, 0, 0}}, E_INVALIDARG},
            {"no points", {HOST_OVERLAY_KIND_LINES, 0, 2, 2, nullptr, {0, 0, 0}}, E_POINTER},
            {"NaN point", {HOST_OVERLAY_KIND_LINES, 0, 2, 2, bad, {0, 0, 0}}, E_INVALIDARG},
        };
        // Holds the accepted elements in table order: the two points, the three 2-d points, then
        // the two 3-d points.
        std::vector<DWORD> ids;
        for (const Case& c : cases) {
            DWORD id = 0;
            EXPECT_EQ(c.hr, g->CreateElement(&c.desc, &id)) << c.name;
            if (c.hr == S_OK) {
                EXPECT_NE(0u, id) << c.name;
                ids.push_back(id);
            }
        }
        // The five refused descriptions must not leave an element behind.
        EXPECT_EQ(3u, rig.host->ElementCount());
        const float nan2[2] = {kNaN, 0};
        EXPECT_EQ(E_INVALIDARG, g->SetElementFloats(ids[0], HOST_OVERLAY_ATTR_POSITION, 2, nan2));
        // Skips the first two floats, so the new position is (0.1, 0.1).
        EXPECT_EQ(S_OK, g->SetElementFloats(ids[0], HOST_OVERLAY_ATTR_POSITION, 2, pts + 2));
        EXPECT_EQ(E_INVALIDARG, g->SetElementFloat(0xDEAD, HOST_OVERLAY_ATTR_LINE_WIDTH, 2));
        EXPECT_EQ(E_INVALIDARG, overlay->SetElementVisible(0xDEAD, 1));
        EXPECT_EQ(S_OK, g->DeleteElement(ids[1]));
        // An id is no longer valid once its element is deleted, so a second delete is an error and
        // leaves the count at two.
        EXPECT_EQ(E_INVALIDARG, g->DeleteElement(ids[1]));
        EXPECT_EQ(2u, rig.host->ElementCount());
    }
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

// Bad numbers sent to the component never reach the OSG camera.
TEST(OsgHost, NonFiniteInputNeverReachesTheOsgCamera) {
    ot::CRig rig(OsgScene().get(), 320, 240, false);
    ASSERT_TRUE(rig.ok);
    osghost::CameraPose pose;
    pose.eye.set(2, 3, 12);
    ASSERT_EQ(S_OK, rig.host->SetPose(pose));
    // A copy, not a reference, so it still holds the starting view when the calls below have run.
    const osg::Matrixd before = rig.viewer->getCamera()->getViewMatrix();
    // The calls are stored unexecuted with their names, so that one loop can run them and name the
    // one that fails.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"Examine", [&] { return rig.v->Examine(kNaN, 0, 0); }},
        {"Zoom", [&] { return rig.v->Zoom(kInf); }},
        {"Pan", [&] { return rig.v->Pan(0, kNaN); }},
        {"Navigate", [&] { return rig.v->Navigate(kNaN, 0); }},
        {"Fly", [&] { return rig.v->Fly(0, 0, kInf, 0); }},
        {"Pitch", [&] { return rig.v->Pitch(-kInf); }},
        {"Twist", [&] { return rig.v->Twist(kNaN); }},
        {"RotateViewpoint", [&] { return rig.v->RotateViewpoint(kNaN, 0, 0); }},
        {"ZoomWindow", [&] { return rig.v->ZoomWindow(kNaN, 0, 1, 1); }},
        {"Seek", [&] { float p[3]; return rig.v->Seek(160, 120, kNaN, 0, p); }},
        {"Explore", [&] { return rig.v3->Explore(kInf, 0); }},
        {"Slide", [&] { return rig.v3->Slide(kNaN, kNaN); }},
    };
    for (const auto& c : calls) {
        // Accepts any failure code, since the point is the refusal and the untouched camera rather
        // than the particular error.
        EXPECT_TRUE(FAILED(c.second())) << c.first;
        // The camera is not reset between calls; each must leave the starting matrix exactly as it
        // was, so the next one begins from the same view.
        EXPECT_EQ(before, rig.viewer->getCamera()->getViewMatrix()) << c.first;
        EXPECT_TRUE(ot::MatrixFinite(rig.viewer->getCamera()->getProjectionMatrix())) << c.first;
    }
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

}  // namespace

namespace {

// References held past the host's end keep its objects alive, detached from the view.
TEST(OsgHost, ObjectsOutliveTheHostWithoutTouchingTheView) {
    // Owned by the test and declared before the host, so the view still exists when the host is
    // gone and can be inspected.
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setSceneData(OsgScene().get());
    // Held by a unique_ptr so that the host can be destroyed in the middle of the test while
    // interface pointers remain.
    auto host = std::make_unique<osghost::COsgHost>(viewer.get());
    ComPtr<IHostView> view = Get<IHostView>(host->View());
    ComPtr<IHostCamera> camera;
    ASSERT_EQ(S_OK, view->GetCamera(&camera));
    const osg::Matrixd before = viewer->getCamera()->getViewMatrix();
    // From here the view and camera pointers are what keep the host's objects alive.
    host.reset();
    // The move still succeeds on the detached camera object; the next check shows that it no
    // longer reaches the OSG camera.
    EXPECT_EQ(S_OK, camera->Translate(1, 2, 3));
    EXPECT_EQ(before, viewer->getCamera()->getViewMatrix());
    const POINT pt = {10, 10};
    float p[3], n[3];
    // A detached view has no scene to search, so the pick fails, whereas the redraw after it still
    // returns success.
    EXPECT_EQ(E_FAIL, view->Pick(&pt, p, n));
    EXPECT_EQ(S_OK, view->Redraw(HOST_REDRAW_IMMEDIATE));
    camera.Reset();
    view.Reset();  // the last reference: the objects go (Valgrind and ASan see that nothing is left)
}

}  // namespace
