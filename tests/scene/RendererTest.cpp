// The reference host's renderer: pixels agree with picks, depth order, sky,
// overlay lines, near-plane clipping, the same frame on any number of threads,
// and levels of detail that leave the picture as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "reference/RefTestUtil.h"
#include "scene/Renderer.h"

using refhost::CReferenceHost;
using refhost::CRenderer;
using refhost::Projection;

namespace {

constexpr LONG kW = 160, kH = 120;

enum class Hue { Red, Green, Yellow, Other };

Hue HueOf(COLORREF c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (r > g + 50 && r > b + 50) return Hue::Red;
    if (g > r + 50 && g > b + 50) return Hue::Green;
    if (r > b + 50 && g > b + 50) return Hue::Yellow;
    return Hue::Other;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, host.SetWindowSize(kW, kH));
        // A yellow ground, a red box in front of a green one.
        std::vector<COLORREF> colors;
        ASSERT_EQ(S_OK, host.Scene().AddQuad(rt::V3(-20, 0, -20), rt::V3(-20, 0, 20), rt::V3(20, 0, 20), rt::V3(20, 0, -20)));
        colors.resize(host.Scene().TriangleCount(), RGB(255, 255, 0));
        ASSERT_EQ(S_OK, host.Scene().AddBox(rt::V3(-1, 0, 1), rt::V3(1, 2, 3)));
        colors.resize(host.Scene().TriangleCount(), RGB(255, 0, 0));
        ASSERT_EQ(S_OK, host.Scene().AddBox(rt::V3(-2, 0, -4), rt::V3(3, 4, -2)));
        colors.resize(host.Scene().TriangleCount(), RGB(0, 255, 0));
        renderer.SetTriangleColors(colors);
        pixels.assign(kW * kH, 0);
    }
    void TearDown() override { EXPECT_EQ(0, host.LiveReferences()); }
    void Look(float ex, float ey, float ez, float tx, float ty, float tz) {
        rt::SetPose(host, rt::V3(ex, ey, ez), rt::V3(tx, ty, tz), rt::V3(0, 1, 0));
    }
    // What the pick under a pixel hits, by the hit point.
    Hue PickedHue(LONG x, LONG y) {
        float p[3], n[3];
        if (FAILED(host.Pick(x, y, p, n))) return Hue::Other;
        const float e = 1e-3f;
        if (p[0] > -1 - e && p[0] < 1 + e && p[1] > -e && p[1] < 2 + e && p[2] > 1 - e && p[2] < 3 + e) return Hue::Red;
        if (p[0] > -2 - e && p[0] < 3 + e && p[1] > -e && p[1] < 4 + e && p[2] > -4 - e && p[2] < -2 + e) return Hue::Green;
        return Hue::Yellow;
    }
    COLORREF At(LONG x, LONG y) const { return pixels[y * kW + x]; }

    CReferenceHost host;
    CRenderer renderer{2};
    std::vector<DWORD> pixels;
};

struct ProjectionCase {
    const char* name;
    Projection projection;
};
// Printed by name: GoogleTest would otherwise print the bytes, padding included,
// which memcheck reports as uninitialised.
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

class RendererProjectionTest : public RendererTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(RendererProjectionTest, EveryPixelShowsWhatThePickUnderItHits) {
    Look(6, 5, 12, 0, 1, 0);
    host.SetProjection(GetParam().projection);
    ASSERT_EQ(S_OK, host.SetOrthoHeight(12.0f));
    renderer.Render(host, pixels.data(), kW, kH);
    int nMismatch = 0, nRed = 0, nGreen = 0, nYellow = 0;
    for (LONG y = 0; y < kH; ++y) {
        for (LONG x = 0; x < kW; ++x) {
            const Hue picked = PickedHue(x, y), shown = HueOf(At(x, y));
            nMismatch += picked != shown;
            nRed += shown == Hue::Red, nGreen += shown == Hue::Green, nYellow += shown == Hue::Yellow;
        }
    }
    // Only pixel centres that fall right on an edge may go either way.
    EXPECT_LE(nMismatch, kW * kH / 400);
    EXPECT_GT(nRed, 100);
    EXPECT_GT(nGreen, 100);
    EXPECT_GT(nYellow, 1000);
}

TEST_P(RendererProjectionTest, ProjectGivesThePixelCentreOfAPickedPoint) {
    Look(6, 5, 12, 0, 1, 0);
    host.SetProjection(GetParam().projection);
    for (LONG y : {60, 97, 110}) {
        for (LONG x : {5, 80, 151}) {
            float p[3], n[3];
            ASSERT_EQ(S_OK, host.Pick(x, y, p, n)) << x << "," << y;
            double px, py;
            ASSERT_TRUE(CRenderer::Project(host, p, &px, &py));
            EXPECT_NEAR(px, x + 0.5, 2e-3);
            EXPECT_NEAR(py, y + 0.5, 2e-3);
        }
    }
    // Behind the eye there is no pixel.
    double px, py;
    EXPECT_FALSE(CRenderer::Project(host, rt::V3(12, 9, 24), &px, &py));
}

INSTANTIATE_TEST_SUITE_P(Projections, RendererProjectionTest,
                         ::testing::Values(ProjectionCase{"Perspective", Projection::Perspective},
                                           ProjectionCase{"Orthographic", Projection::Orthographic}),
                         [](const ::testing::TestParamInfo<ProjectionCase>& i) { return std::string(i.param.name); });

TEST_F(RendererTest, TheNearerBoxHidesTheFartherOne) {
    // Straight along -z through both boxes: the red one is nearer.
    Look(0.5f, 1.0f, 10.0f, 0.5f, 1.0f, 0.0f);
    renderer.Render(host, pixels.data(), kW, kH);
    EXPECT_EQ(Hue::Red, HueOf(At(kW / 2, kH / 2)));
    // From behind, the green one is.
    Look(0.5f, 1.0f, -10.0f, 0.5f, 1.0f, 0.0f);
    renderer.Render(host, pixels.data(), kW, kH);
    EXPECT_EQ(Hue::Green, HueOf(At(kW / 2, kH / 2)));
}

TEST_F(RendererTest, FacesAreShadedByTheirDirection) {
    Look(8, 6, 9, 0.5f, 1, 0);
    renderer.Render(host, pixels.data(), kW, kH);
    // Two faces of the red box meet in the picture; their reds differ.
    std::vector<int> reds;
    for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x)
            if (HueOf(At(x, y)) == Hue::Red) reds.push_back(At(x, y) & 0xFF);
    ASSERT_FALSE(reds.empty());
    EXPECT_GT(*std::max_element(reds.begin(), reds.end()) - *std::min_element(reds.begin(), reds.end()), 20);
}

TEST_F(RendererTest, SkyIsBluerUpwardAndTiltsWithARolledCamera) {
    host.Scene().Clear();
    Look(0, 0, 10, 0, 0, 0);
    renderer.Render(host, pixels.data(), kW, kH);
    auto blueness = [](COLORREF c) { return static_cast<int>((c >> 16) & 0xFF) - static_cast<int>(c & 0xFF); };
    EXPECT_GT(blueness(At(kW / 2, 0)), blueness(At(kW / 2, kH / 2)) + 10);
    // Level camera: rows are uniform.
    EXPECT_EQ(At(0, 5), At(kW - 1, 5));
    // Rolled a quarter turn, the shade changes along the rows instead.
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    ASSERT_EQ(S_OK, camera->Roll(90.0f));
    renderer.Render(host, pixels.data(), kW, kH);
    EXPECT_NE(At(0, kH / 2), At(kW - 1, kH / 2));
    EXPECT_EQ(At(kW / 4, 0), At(kW / 4, kH - 1));
}

TEST_F(RendererTest, VisibleOverlayLinesAreDrawnOverTheFrame) {
    Look(6, 5, 12, 0, 1, 0);
    ComPtr<IHostOverlay> overlay;
    ASSERT_EQ(S_OK, QueryTo(host.View(), overlay));
    ComPtr<IHostOverlayGraphics> graphics;
    ASSERT_EQ(S_OK, overlay->GetGraphics(&graphics));
    // A vertical line through the middle of the view, from 0.25 to 0.75 of its height.
    const float points[4] = {0.0f, -0.25f, 0.0f, 0.25f};
    HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, 2, 2, points, {0, 0, 0}};
    DWORD element = 0;
    ASSERT_EQ(S_OK, graphics->CreateElement(&desc, &element));
    const float pos[2] = {0.5f, 0.5f}, magenta[3] = {1.0f, 0.0f, 1.0f};
    ASSERT_EQ(S_OK, graphics->SetElementFloats(element, HOST_OVERLAY_ATTR_POSITION, 2, pos));
    ASSERT_EQ(S_OK, graphics->SetElementFloats(element, HOST_OVERLAY_ATTR_COLOR, 3, magenta));
    ASSERT_EQ(S_OK, graphics->SetElementFloat(element, HOST_OVERLAY_ATTR_LINE_WIDTH, 3.0f));
    auto count = [&](LONG x0, LONG x1, LONG y0, LONG y1) {
        int n = 0;
        for (LONG y = y0; y <= y1; ++y)
            for (LONG x = x0; x <= x1; ++x) n += At(x, y) == RGB(255, 0, 255);
        return n;
    };
    // Elements start hidden.
    renderer.Render(host, pixels.data(), kW, kH);
    EXPECT_EQ(0, count(0, kW - 1, 0, kH - 1));
    ASSERT_EQ(S_OK, overlay->SetElementVisible(element, 1));
    renderer.Render(host, pixels.data(), kW, kH);
    // A square pen three pixels wide centred on x = 80, from y = 30 to 90 (its ends
    // reach a pixel further), and nowhere else.
    EXPECT_EQ(3 * 63, count(79, 81, 29, 91));
    EXPECT_EQ(3 * 63, count(0, kW - 1, 0, kH - 1));
    ASSERT_EQ(S_OK, graphics->DeleteElement(element));
}

TEST_F(RendererTest, AnEyeInsideABoxSeesItsWallsAllRound) {
    std::vector<COLORREF> colors(host.Scene().TriangleCount(), RGB(255, 255, 0));
    ASSERT_EQ(S_OK, host.Scene().AddBox(rt::V3(-50, -50, -50), rt::V3(50, 50, 50)));
    colors.resize(host.Scene().TriangleCount(), RGB(0, 255, 0));
    renderer.SetTriangleColors(colors);
    // Close to a corner, where the walls cut the near plane at steep angles.
    for (const rt::V3& target : {rt::V3(49, 49, 49), rt::V3(-49, 0, 49), rt::V3(0, -49, -49)}) {
        Look(45, 45, 45, target[0], target[1], target[2]);
        renderer.Render(host, pixels.data(), kW, kH);
        int nOther = 0;
        for (LONG y = 0; y < kH; ++y)
            for (LONG x = 0; x < kW; ++x) nOther += PickedHue(x, y) == Hue::Other || HueOf(At(x, y)) == Hue::Other;
        EXPECT_EQ(0, nOther);
    }
}

TEST_F(RendererTest, TheFrameIsTheSameOnOneThreadOrMany) {
    ASSERT_EQ(S_OK, host.Scene().AddHeightfield(-20, -20, 0.5f, 0.5f, 80, 80, [](float x, float z) {
        return 0.5f * std::sin(0.7f * x) * std::cos(0.5f * z) - 0.2f;
    }));
    Look(14, 9, 16, 0, 0, 0);
    CRenderer one(1), many(6);
    std::vector<COLORREF> colors;
    for (uint32_t i = 0; i < host.Scene().TriangleCount(); ++i) colors.push_back(RGB(i * 37 % 255, i * 91 % 255, i * 13 % 255));
    one.SetTriangleColors(colors);
    many.SetTriangleColors(colors);
    std::vector<DWORD> a(kW * kH), b(kW * kH);
    one.Render(host, a.data(), kW, kH);
    many.Render(host, b.data(), kW, kH);
    EXPECT_EQ(a, b);
    EXPECT_EQ(one.LastStats().nTriangles, many.LastStats().nTriangles);
    EXPECT_GT(one.LastStats().nTriangles, 2000u);
}

// A town of boxes seen from afar (clusters of a few pixels, drawn coarser) and
// from among its houses (every cluster large, drawn in full): at an eighth of
// the size the pictures agree within 1.5 levels of 255 on average and 32 in
// any block (the far view), or exactly (the near one).
TEST_F(RendererTest, LevelsOfDetailLeaveThePictureAsItWasAtReducedSize) {
    constexpr LONG kBigW = 320, kBigH = 200, kBlock = 8;
    host.Scene().Clear();
    std::vector<COLORREF> colors;
    const COLORREF kPalette[4] = {RGB(196, 180, 160), RGB(170, 120, 96), RGB(150, 160, 172), RGB(90, 140, 70)};
    for (int i = 0; i < 60; ++i) {
        for (int j = 0; j < 60; ++j) {
            const unsigned h = static_cast<unsigned>(i * 7919 + j * 104729) % 97;
            const float x = -300.0f + 10.0f * i, z = -300.0f + 10.0f * j;
            const float lo[3] = {x, 0.0f, z}, hi[3] = {x + 6.0f, 4.0f + 0.3f * static_cast<float>(h), z + 6.0f};
            ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
            colors.insert(colors.end(), 12, kPalette[h % 4]);
        }
    }
    struct Case {
        const char* what;
        float eye[3], target[3];
        bool bCoarser;  // some clusters are drawn coarser
    } cases[] = {
        {"the whole town from afar", {1400, 1200, 1600}, {0, 0, 0}, true},
        {"among the houses", {-297, 3, -297}, {-280, 2, -290}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Look(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2]);
        host.SetWindowSize(kBigW, kBigH);
        std::vector<DWORD> frames[2];
        refhost::RenderStats stats[2];
        for (int lod = 0; lod < 2; ++lod) {
            CRenderer r(3);
            r.SetTriangleColors(colors);
            r.SetLevelsOfDetail(lod == 1);
            EXPECT_EQ(lod == 1, r.GetLevelsOfDetail());
            r.Prepare(host.Scene());
            r.FinishPreparing();
            frames[lod].assign(size_t(kBigW) * kBigH, 0);
            r.Render(host, frames[lod].data(), kBigW, kBigH);
            stats[lod] = r.LastStats();
        }
        EXPECT_EQ(0u, stats[0].nLodClusters);
        if (!CRenderer::LevelsOfDetailBuiltIn()) {
            // The Windows build draws every cluster in full.
            EXPECT_EQ(0u, stats[1].nLodClusters);
            EXPECT_EQ(frames[0], frames[1]);
            continue;
        }
        if (!c.bCoarser) {
            EXPECT_EQ(0u, stats[1].nLodClusters);
            EXPECT_EQ(frames[0], frames[1]);
            continue;
        }
        // Most clusters coarser, and markedly fewer triangles.
        EXPECT_GT(stats[1].nLodClusters, stats[1].nClustersDrawn / 2);
        EXPECT_LT(stats[1].nTriangles, stats[0].nTriangles * 3 / 4);
        // Block means, channel by channel.
        double sum = 0.0;
        int worst = 0, nBlocks = 0;
        for (LONG by = 0; by < kBigH / kBlock; ++by) {
            for (LONG bx = 0; bx < kBigW / kBlock; ++bx) {
                for (int ch = 0; ch < 3; ++ch) {
                    int mean[2] = {0, 0};
                    for (int lod = 0; lod < 2; ++lod)
                        for (LONG y = by * kBlock; y < (by + 1) * kBlock; ++y)
                            for (LONG x = bx * kBlock; x < (bx + 1) * kBlock; ++x)
                                mean[lod] += static_cast<int>((frames[lod][size_t(y) * kBigW + x] >> (8 * ch)) & 0xFF);
                    const int d = std::abs(mean[0] - mean[1]) / (kBlock * kBlock);
                    sum += d;
                    worst = std::max(worst, d);
                }
                ++nBlocks;
            }
        }
        EXPECT_LE(sum / (3.0 * nBlocks), 1.5);
        EXPECT_LE(worst, 32);
        EXPECT_NE(frames[0], frames[1]);
    }
}

}  // namespace

// A large town seen from a street corner: the clusters behind the nearest
// houses are left out (far fewer drawn), and the picture is the same as with
// every cluster in the view drawn.
TEST_F(RendererTest, ClustersHiddenBehindNearerOnesAreLeftOutWithThePictureUnchanged) {
    constexpr LONG kBigW = 320, kBigH = 200;
    constexpr int kSide = 140;
    host.Scene().Clear();
    std::vector<COLORREF> colors;
    const COLORREF kPalette[4] = {RGB(196, 180, 160), RGB(170, 120, 96), RGB(150, 160, 172), RGB(90, 140, 70)};
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            const unsigned h = static_cast<unsigned>(i * 7919 + j * 104729) % 97;
            const float x = 10.0f * i, z = 10.0f * j;
            const float lo[3] = {x, 0.0f, z}, hi[3] = {x + 6.0f, 4.0f + 0.3f * static_cast<float>(h), z + 6.0f};
            ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
            colors.insert(colors.end(), 12, kPalette[h % 4]);
        }
    }
    Look(-2, 2, -2, 700, 1, 700);
    host.SetWindowSize(kBigW, kBigH);
    CRenderer r(3);
    r.SetTriangleColors(colors);
    r.Prepare(host.Scene());
    r.FinishPreparing();
    std::vector<DWORD> frames[2];
    refhost::RenderStats stats[2];
    for (int occlusion = 0; occlusion < 2; ++occlusion) {
        r.SetOcclusionCulling(occlusion == 1);
        frames[occlusion].assign(size_t(kBigW) * kBigH, 0);
        r.Render(host, frames[occlusion].data(), kBigW, kBigH);
        stats[occlusion] = r.LastStats();
    }
    EXPECT_GT(stats[0].nClustersDrawn, 4096u) << "enough clusters in view for the hidden ones to be looked for";
    EXPECT_LT(stats[1].nClustersDrawn, stats[0].nClustersDrawn / 2);
    EXPECT_LT(stats[1].nTriangles, stats[0].nTriangles / 2);
    EXPECT_TRUE(frames[0] == frames[1]);
}
