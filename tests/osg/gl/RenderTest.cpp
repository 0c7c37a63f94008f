// The OpenSceneGraph host on real OpenGL (Mesa's llvmpipe under Xvfb): the
// component drives the host while the viewer renders known models, and the
// tests read the frames back. Models are flat-coloured so that every pixel
// names the object it shows.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <osg/Group>

#include <cmath>
#include <limits>
#include <string>

#include "../OsgRig.h"

namespace {

// Mesa keeps some per-display allocations for good and unloads its driver when
// the display closes, so a leak report would show frames of no module. Kept
// loaded, they carry the driver's name and gl/lsan-mesa.supp names exactly them.
void* const g_pMesaDriver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);

constexpr int kW = 320;
constexpr int kH = 240;

struct Object {
    const char* name;
    float min[3];
    float max[3];
    COLORREF color;
};

// Index of the object whose colour the pixel shows, -1 for the background, -2 for anything else.
template <size_t N>
int Classify(const Object (&objects)[N], const uint8_t* px) {
    if (px[0] == 0 && px[1] == 0 && px[2] == 0) return -1;
    for (size_t i = 0; i < N; ++i) {
        const COLORREF c = objects[i].color;
        if (px[0] == (c & 0xFF) && px[1] == ((c >> 8) & 0xFF) && px[2] == ((c >> 16) & 0xFF)) return static_cast<int>(i);
    }
    return -2;
}

// Index of the object whose box holds the point (within tol), -1 for none.
template <size_t N>
int Owner(const Object (&objects)[N], const float* p, float tol = 1e-3f) {
    for (size_t i = 0; i < N; ++i) {
        bool bIn = true;
        for (int a = 0; a < 3; ++a) bIn = bIn && p[a] >= objects[i].min[a] - tol && p[a] <= objects[i].max[a] + tol;
        if (bIn) return static_cast<int>(i);
    }
    return -1;
}

template <size_t N>
osg::ref_ptr<osg::Group> Build(const Object (&objects)[N]) {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const Object& o : objects) root->addChild(osghost::MakeBox(o.min, o.max, o.color, osghost::Shading::Flat));
    return root;
}

// The pixels of one class: count, centroid and bounds.
struct Blob {
    int n = 0;
    double cx = 0, cy = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

template <class F>
Blob FindBlob(const std::vector<uint8_t>& px, F isIn) {
    Blob b;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!isIn(&px[(size_t(y) * kW + x) * 3])) continue;
            ++b.n;
            b.cx += x;
            b.cy += y;
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
    }
    if (b.n) b.cx /= b.n, b.cy /= b.n;
    return b;
}

const Object kObjects[] = {
    {"floor", {-12, -1, -8}, {12, 0, 8}, RGB(40, 60, 200)},
    {"red box", {-4, 0, -1}, {-2, 2, 1}, RGB(230, 30, 30)},
    {"green box", {2, 0, -4}, {5, 3, -2}, RGB(30, 210, 40)},
    {"wall", {-12, 0, -14}, {12, 8, -12}, RGB(220, 210, 40)},
};

class OsgRender : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        scene = Build(kObjects);
        rig = std::make_unique<ot::CRig>(scene.get(), kW, kH, true);
        ASSERT_TRUE(rig->gc) << "no OpenGL window: run under xvfb-run with Mesa";
        ASSERT_TRUE(rig->ok);
        osghost::CameraPose pose;
        pose.eye.set(4, 9, 18);
        pose.target.set(0, 1, -2);
        pose.bOrtho = GetParam();
        pose.orthoHeight = 20;
        ASSERT_EQ(S_OK, rig->host->SetPose(pose));
    }
    void TearDown() override {
        if (!rig || !rig->host) return;
        rig->Release();
        ot::ExpectAllReleased(*rig->host);
        EXPECT_EQ(0, rig->nNonFinite);
        rig.reset();
    }
    std::vector<uint8_t> Render() {
        rig->Frame();
        return rig->ReadPixels();
    }
    const uint8_t* At(const std::vector<uint8_t>& px, int x, int y) { return &px[(size_t(y) * kW + x) * 3]; }

    osg::ref_ptr<osg::Group> scene;
    std::unique_ptr<ot::CRig> rig;
};

// Where a pixel's neighbourhood shows one object, the component's pick lands on it.
TEST_P(OsgRender, PicksAgreeWithTheRenderedPixels) {
    const std::vector<uint8_t> px = Render();
    int nChecked[4] = {0, 0, 0, 0}, nSky = 0;
    for (int y = 2; y < kH - 2; y += 3) {
        for (int x = 2; x < kW - 2; x += 3) {
            const int c = Classify(kObjects, At(px, x, y));
            ASSERT_NE(-2, c) << "unexpected colour at " << x << ", " << y;
            bool bUniform = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) bUniform = bUniform && Classify(kObjects, At(px, x + dx, y + dy)) == c;
            if (!bUniform) continue;
            float p[3] = {0, 0, 0};
            const HRESULT hr = rig->utils->Pick3DPoint(x, y, p);
            if (c == -1) {
                EXPECT_TRUE(FAILED(hr)) << "sky at " << x << ", " << y << " but a pick hit";
                ++nSky;
            } else {
                ASSERT_EQ(S_OK, hr) << kObjects[c].name << " at " << x << ", " << y << " but the pick missed";
                EXPECT_EQ(c, Owner(kObjects, p)) << kObjects[c].name << " at " << x << ", " << y;
                ++nChecked[c];
            }
        }
    }
    for (int i = 0; i < 4; ++i) EXPECT_GT(nChecked[i], 10) << kObjects[i].name;
    EXPECT_GT(nSky, 10);
}

// After a seek on a pixel of the red box, the box is at the view centre.
TEST_P(OsgRender, SeekCentresTheObjectSoughtTo) {
    const std::vector<uint8_t> before = Render();
    auto isRed = [](const uint8_t* p) { return Classify(kObjects, p) == 1; };
    const Blob red = FindBlob(before, isRed);
    ASSERT_GT(red.n, 50);
    // The red pixel nearest the blob's centroid.
    int sx = -1, sy = -1;
    double best = 1e30;
    for (int y = red.y0; y <= red.y1; ++y)
        for (int x = red.x0; x <= red.x1; ++x)
            if (isRed(At(before, x, y)) && std::hypot(x - red.cx, y - red.cy) < best) best = std::hypot(x - red.cx, y - red.cy), sx = x, sy = y;
    ASSERT_GT(std::hypot(sx - kW / 2.0, sy - kH / 2.0), 40.0) << "the box starts away from the centre";
    float p[3];
    ASSERT_EQ(S_OK, rig->v->Seek(sx, sy, 0.5f, 0, p));
    EXPECT_EQ(1, Owner(kObjects, p));
    const std::vector<uint8_t> after = Render();
    EXPECT_TRUE(isRed(At(after, kW / 2, kH / 2)));
    // The sought point itself lies under the centre pixel.
    float q[3];
    ASSERT_EQ(S_OK, rig->utils->Pick3DPoint(kW / 2, kH / 2, q));
    const double dScale = GetParam() ? rig->host->Pose().orthoHeight : (rig->host->Pose().eye - osg::Vec3d(p[0], p[1], p[2])).length();
    EXPECT_LT(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2])), 0.02 * dScale);
    // It came closer: the box covers more of the view.
    EXPECT_GT(FindBlob(after, isRed).n, red.n * 2);
}

// An animated seek renders its frames through the host's Redraw, each one a
// real frame of the viewer, and ends where the plain seek ends.
TEST_P(OsgRender, AnimatedSeekRendersItsFramesThroughRedraw) {
    const osghost::CameraPose start = rig->host->Pose();
    auto isRed = [](const uint8_t* p) { return Classify(kObjects, p) == 1; };
    const Blob red = FindBlob(Render(), isRed);
    ASSERT_GT(red.n, 50);
    const LONG x = static_cast<LONG>(red.cx), y = static_cast<LONG>(red.cy);
    float p[3];
    ASSERT_EQ(S_OK, rig->v->Seek(x, y, 0.5f, 0, p));
    const osghost::CameraPose plain = rig->host->Pose();
    ASSERT_EQ(S_OK, rig->host->SetPose(start));
    ASSERT_EQ(S_OK, rig->v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, rig->v->SetInterpolateCameraTime(0.3f));
    int nRedCentre = 0;
    rig->host->SetFrameObserver([&] {
        rig->CheckCamera();
        const std::vector<uint8_t> px = rig->ReadPixels();
        nRedCentre += isRed(At(px, kW / 2, kH / 2)) ? 1 : 0;
    });
    const uint64_t nBefore = rig->host->FrameCount();
    ASSERT_EQ(S_OK, rig->v->Seek(x, y, 0.5f, 0, p));
    const uint64_t nFrames = rig->host->FrameCount() - nBefore;
    rig->host->SetFrameObserver([this] { rig->CheckCamera(); });
    EXPECT_GE(nFrames, 3u);
    // The last frames show the box at the centre; the first did not.
    EXPECT_GE(nRedCentre, 1);
    EXPECT_LT(nRedCentre, static_cast<int>(nFrames));
    EXPECT_LT((rig->host->Pose().eye - plain.eye).length(), 1e-3);
    EXPECT_LT((rig->host->Pose().target - plain.target).length(), 1e-3);
}

// ZoomWindow on the red box's pixel rectangle makes the box fill the view.
TEST_P(OsgRender, ZoomWindowFitsTheRectangle) {
    osghost::CameraPose pose = rig->host->Pose();
    pose.target.set(-3, 1, 0);  // the zoom's depth: the box's centre
    ASSERT_EQ(S_OK, rig->host->SetPose(pose));
    auto isRed = [](const uint8_t* p) { return Classify(kObjects, p) == 1; };
    const Blob red = FindBlob(Render(), isRed);
    ASSERT_GT(red.n, 50);
    ASSERT_EQ(S_OK, rig->v->ZoomWindow(float(red.y0) / kH, float(red.x0) / kW, float(red.y1 + 1) / kH, float(red.x1 + 1) / kW));
    const Blob fit = FindBlob(Render(), isRed);
    const double fx = double(fit.x1 - fit.x0 + 1) / kW, fy = double(fit.y1 - fit.y0 + 1) / kH;
    // The rectangle fills the view along its tighter side, and is centred.
    EXPECT_NEAR(1.0, std::max(fx, fy), GetParam() ? 0.03 : 0.12) << fx << " x " << fy;
    EXPECT_NEAR(kW / 2.0, 0.5 * (fit.x0 + fit.x1), 0.06 * kW);
    EXPECT_NEAR(kH / 2.0, 0.5 * (fit.y0 + fit.y1), 0.06 * kH);
}

// The crosshair's lines and the rubber band's pixels show in the frame.
TEST_P(OsgRender, CrosshairAppearsAndGoes) {
    const COLORREF magenta = RGB(255, 0, 255);
    auto isMagenta = [](const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; };
    ASSERT_EQ(0, FindBlob(Render(), isMagenta).n);
    ASSERT_EQ(S_OK, rig->v->SetCrosshairColor(magenta));
    ASSERT_EQ(S_OK, rig->v->SetCrosshairLineWidth(2));
    ASSERT_EQ(S_OK, rig->v->SetCrosshairsEnabled(1));
    ASSERT_EQ(S_OK, rig->v->SetCrosshairPos(100, 80));
    const Blob cross = FindBlob(Render(), isMagenta);
    EXPECT_GT(cross.n, 20);
    // Four arms around the position, none farther than their length (2 % of the view).
    EXPECT_NEAR(100.0, cross.cx, 2.0);
    EXPECT_NEAR(80.0, cross.cy, 2.0);
    EXPECT_GE(cross.x0, 100 - 8);
    EXPECT_LE(cross.x1, 100 + 8);
    EXPECT_GE(cross.y0, 80 - 8);
    EXPECT_LE(cross.y1, 80 + 8);
    // The gap at the centre.
    EXPECT_FALSE(isMagenta(At(Render(), 100, 80)));
    ASSERT_EQ(S_OK, rig->v->SetCrosshairsEnabled(0));
    EXPECT_EQ(0, FindBlob(Render(), isMagenta).n);
}

TEST_P(OsgRender, RubberBandInvertsExactlyTheComponentsPixels) {
    const std::vector<uint8_t> plain = Render();
    const HWND hWnd = rig->host->BandWindow();
    ASSERT_NE(nullptr, hWnd);
    ASSERT_EQ(S_OK, rig->v->ZoomArea(hWnd, 40, 30, 40, 30, 200, 170));
    const std::vector<uint8_t> banded = Render();
    // Still there in the next frame: the component draws it again after each one.
    const std::vector<uint8_t> again = Render();
    EXPECT_EQ(banded, again);
    int nInverted = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool bBorder = ((x == 40 || x == 199) && y >= 30 && y < 170) || ((y == 30 || y == 169) && x >= 40 && x < 200);
            const uint8_t* a = At(plain, x, y);
            const uint8_t* b = At(banded, x, y);
            const bool bSame = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            const bool bInv = a[0] == 255 - b[0] && a[1] == 255 - b[1] && a[2] == 255 - b[2];
            if (!bBorder) {
                ASSERT_TRUE(bSame) << "changed off the band at " << x << ", " << y;
            } else {
                ASSERT_TRUE(bSame || bInv) << "neither kept nor inverted at " << x << ", " << y;
                nInverted += bInv ? 1 : 0;
            }
        }
    }
    // A dotted frame: every other pixel of its 2 * (160 + 140) - 4 border pixels.
    EXPECT_NEAR(298, nInverted, 6);
    ASSERT_EQ(S_OK, rig->v->ZoomAreaErase(hWnd, 40, 30, 200, 170));
    EXPECT_EQ(plain, Render());
}

INSTANTIATE_TEST_SUITE_P(Projections, OsgRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Orthographic" : "Perspective"; });

// Walking toward a wall with collision detection on stops in front of it.
TEST(OsgWalk, CollisionStopsInFrontOfAWall) {
    const Object room[] = {
        {"floor", {-20, -1, -20}, {20, 0, 20}, RGB(40, 60, 200)},
        {"wall", {-20, 0, -12}, {20, 6, -10}, RGB(220, 210, 40)},
    };
    osg::ref_ptr<osg::Group> scene = Build(room);
    ot::CRig rig(scene.get(), kW, kH, true);
    ASSERT_TRUE(rig.gc && rig.ok);
    osghost::CameraPose pose;
    pose.eye.set(0, 1.7, 0);
    pose.target.set(0, 1.7, -5);
    ASSERT_EQ(S_OK, rig.host->SetPose(pose));
    ASSERT_EQ(S_OK, rig.v->SetNavYawEnabled(0));
    ASSERT_EQ(S_OK, rig.v->SetCollisionMinDistance(1.0f));
    ASSERT_EQ(S_OK, rig.v->SetCollisionDetectionEnabled(1));
    double dMinZ = 0.0;
    for (int i = 0; i < 120; ++i) {
        (void)rig.v->Navigate(-0.004f, 0.0f);
        rig.Frame();
        dMinZ = std::min(dMinZ, rig.host->Pose().eye.z());
    }
    // It walked most of the way and never came nearer than the minimum distance.
    EXPECT_LT(rig.host->Pose().eye.z(), -7.0);
    EXPECT_GE(dMinZ, -9.0 - 1e-3);
    const std::vector<uint8_t> px = rig.ReadPixels();
    EXPECT_EQ(1, Classify(room, &px[(size_t(kH / 2) * kW + kW / 2) * 3]));
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
    EXPECT_EQ(0, rig.nNonFinite);
}

// Terrain following over hills of known height keeps the eye at its height.
TEST(OsgWalk, TerrainFollowingKeepsTheEyeHeight) {
    auto ground = [](float x, float z) { return 1.5f * std::sin(x / 8.0f) + std::cos(z / 6.0f); };
    refhost::CScene terrain;
    ASSERT_EQ(S_OK, terrain.AddHeightfield(-40, -40, 0.5f, 0.5f, 160, 160, ground));
    osg::ref_ptr<osg::Geode> scene = osghost::MakeFromScene(terrain, {RGB(60, 160, 60)}, osghost::Shading::Lit);
    ot::CRig rig(scene.get(), kW, kH, true);
    ASSERT_TRUE(rig.gc && rig.ok);
    constexpr float kEye = 1.7f;
    osghost::CameraPose pose;
    pose.eye.set(3, ground(3, 30) + kEye, 30);
    pose.target.set(3, ground(3, 30) + kEye, 25);
    ASSERT_EQ(S_OK, rig.host->SetPose(pose));
    ASSERT_EQ(S_OK, rig.v->SetNavYawEnabled(0));
    ASSERT_EQ(S_OK, rig.terrain->SetAboveHeight(kEye));
    double dWorst = 0.0;
    for (int i = 0; i < 150; ++i) {
        (void)rig.v->Navigate(-0.002f, 0.0f);
        float adjust = 0.0f;
        ASSERT_EQ(S_OK, rig.terrain->Update(kW / 2, kH / 2, &adjust));
        // The application applies the adjustment, as vantor-demo view does.
        osghost::CameraPose p = rig.host->Pose();
        p.eye.y() += adjust;
        p.target.y() += adjust;
        ASSERT_EQ(S_OK, rig.host->SetPose(p));
        rig.Frame();
        const osg::Vec3d e = rig.host->Pose().eye;
        dWorst = std::max(dWorst, std::fabs(e.y() - ground(float(e.x()), float(e.z())) - kEye));
    }
    EXPECT_LT(rig.host->Pose().eye.z(), 0.0);  // it crossed the hills
    // The terrain ray leans 1.2 degrees off the vertical and meets the ground a little ahead.
    EXPECT_LT(dWorst, 0.1);
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
    EXPECT_EQ(0, rig.nNonFinite);
}

}  // namespace
