// vantor-demo's host on real models of every kind it reads (Debian's
// assimp-testmodels): each opens framed whole with a margin, A and Home give the
// start view, a rectangle over a near surface ends in front of it, and the wheel
// over the background neither loses the model nor fails to come back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "DemoHost.h"
#include "DemoTestUtil.h"

namespace {

const std::string kModels = "/usr/share/assimp/models/";

struct ModelKind {
    const char* kind;
    const char* file;
};
const ModelKind kKinds[] = {
    {"glTF 2.0 binary", "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"},
    {"glTF 2.0 text, external buffers", "glTF2/BoxTextured-glTF/BoxTextured.gltf"},
    {"glTF 2.0 text, embedded buffers", "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"},
    {"glTF 2.0 Draco", "glTF2/draco/2CylinderEngine.gltf"},
    {"OBJ with MTL", "OBJ/spider.obj"},
    {"PLY text", "PLY/Wuson.ply"},
    {"PLY binary", "PLY/cube_binary.ply"},
    {"STL binary", "STL/Spider_binary.stl"},
    {"STL text", "STL/Spider_ascii.stl"},
    {"FBX", "FBX/spider.fbx"},
    {"3DS", "3DS/fels.3ds"},
    {"COLLADA", "Collada/duck.dae"},
    {"COLLADA zipped", "Collada/duck.zae"},
    {"Blender", "BLEND/HUMAN.blend"},
};

struct Pose {
    refhost::DVec3 eye, target, up;
    double height;
};

Pose PoseOf(const refhost::CReferenceHost& host) {
    const refhost::CameraData& d = host.Camera().Data();
    return {d.eye, d.target, d.up, d.orthoHeight};
}

double Gap(const Pose& a, const Pose& b) {
    return std::max({refhost::Length(a.eye - b.eye), refhost::Length(a.target - b.target), refhost::Length(a.up - b.up),
                     std::fabs(a.height - b.height)});
}

// View fractions (0 at the left and top) of a world point.
void Project(const refhost::CReferenceHost& host, const float* p, double* pX, double* pY) {
    const refhost::ViewBasis b = host.Camera().Basis();
    const refhost::CameraData& d = host.Camera().Data();
    const refhost::DVec3 r = refhost::DVec3(p[0], p[1], p[2]) - d.eye;
    const double depth = -refhost::Dot(r, b.back);
    double h = d.orthoHeight;
    if (d.projection == refhost::Projection::Perspective) h = 2.0 * depth * std::tan(0.5 * d.fov * refhost::kDegToRad);
    *pX = 0.5 + refhost::Dot(r, b.right) / (h * host.GetAspect());
    *pY = 0.5 - refhost::Dot(r, b.up) / h;
}

// The smallest distance of any vertex's projection from the view's edges
// (view fractions; negative: outside).
double SmallestEdgeGap(const refhost::CReferenceHost& host) {
    double gap = 1.0;
    const refhost::CScene& scene = host.Scene();
    for (uint32_t t = 0; t < scene.TriangleCount(); ++t) {
        float c[9];
        scene.GetTriangle(t, c);
        for (int k = 0; k < 3; ++k) {
            double x, y;
            Project(host, c + 3 * k, &x, &y);
            gap = std::min({gap, x, 1.0 - x, y, 1.0 - y});
        }
    }
    return gap;
}

class RealModels : public ::testing::Test {
protected:
    void SetUp() override {
        if (access((kModels + "OBJ/spider.obj").c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-testmodels is not installed";
        setenv("VANTOR_REGISTRY", (dir.Path() + "/registry.reg").c_str(), 1);
    }
    demotest::TempDir dir;
};

TEST_F(RealModels, OpenFramedWholeAndAAndHomeAreTheStartView) {
    for (const ModelKind& m : kKinds) {
        SCOPED_TRACE(std::string(m.kind) + ": " + m.file);
        demo::CDemoHost host;
        std::string log, error;
        host.SetModel(kModels + m.file, refhost::ModelUp::FromFile);
        ASSERT_TRUE(host.LoadScene(&error)) << error;
        ASSERT_TRUE(host.Init(360, 240, &error)) << error;
        ASSERT_TRUE(host.CreateComponent(&log, &error)) << error;
        ComPtr<IVantor4> v4;
        ASSERT_EQ(S_OK, QueryTo(host.Vantor(), v4));
        ASSERT_EQ(S_OK, host.Vantor()->SetInterpolateCameraEnabled(0));
        host.StartView();
        refhost::CReferenceHost& h = host.Host();
        const Pose start = PoseOf(h);
        const double size = refhost::Length(start.eye - start.target);
        // Whole, with a margin on every side, and seen upright from above.
        EXPECT_GT(SmallestEdgeGap(h), 0.02);
        EXPECT_GT(start.eye.y, start.target.y);
        EXPECT_GT(h.Camera().Basis().up.y, 0.5);

        // A from the start is the start; Home after moving away is the start.
        ASSERT_EQ(S_OK, host.Vantor()->ViewAll());
        EXPECT_LT(Gap(start, PoseOf(h)), 1e-5 * size);
        ASSERT_EQ(S_OK, v4->Orbit(0.2f, 0.1f));
        ASSERT_EQ(S_OK, v4->ZoomToPixel(10, 10, 1.2f));
        ASSERT_GT(Gap(start, PoseOf(h)), 1e-3 * size);
        ASSERT_EQ(S_OK, v4->GoHome());
        EXPECT_LT(Gap(start, PoseOf(h)), 1e-5 * size);

        // Orthographic: A frames it whole with a margin too, at two aspects.
        h.SetProjection(refhost::Projection::Orthographic);
        for (LONG width : {360L, 160L}) {
            ASSERT_TRUE(host.Resize(width, 240));
            ASSERT_EQ(S_OK, host.Vantor()->ViewAll());
            EXPECT_GT(SmallestEdgeGap(h), 0.02) << "orthographic, " << width << " x 240";
        }
        h.SetProjection(refhost::Projection::Perspective);
        ASSERT_TRUE(host.Resize(160, 240));
        ASSERT_EQ(S_OK, host.Vantor()->ViewAll());
        EXPECT_GT(SmallestEdgeGap(h), 0.02) << "perspective, 160 x 240";
    }
}

// A rectangle around the surface under the view centre, with the target far
// behind the model: the eye ends in front of that surface, in both projections.
TEST_F(RealModels, ZoomToARectangleEndsInFrontOfTheSurfaceItShows) {
    for (const ModelKind& m : kKinds) {
        for (refhost::Projection projection : {refhost::Projection::Perspective, refhost::Projection::Orthographic}) {
            SCOPED_TRACE(std::string(m.kind) + ": " + m.file +
                         (projection == refhost::Projection::Perspective ? ", perspective" : ", orthographic"));
            demo::CDemoHost host;
            std::string log, error;
            host.SetModel(kModels + m.file, refhost::ModelUp::FromFile);
            ASSERT_TRUE(host.LoadScene(&error)) << error;
            ASSERT_TRUE(host.Init(360, 240, &error)) << error;
            ASSERT_TRUE(host.CreateComponent(&log, &error)) << error;
            ASSERT_EQ(S_OK, host.Vantor()->SetInterpolateCameraEnabled(0));
            host.StartView();
            refhost::CReferenceHost& h = host.Host();
            h.SetProjection(projection);
            ASSERT_EQ(S_OK, host.Vantor()->ViewAll());
            // The hit nearest the centre, and the target five view-all distances behind it.
            LONG px = -1, py = -1;
            float p[3], n[3];
            for (LONG r = 0; r < 100 && px < 0; r += 2)
                for (LONG dy = -r; dy <= r && px < 0; dy += 2)
                    for (LONG dx = -r; dx <= r && px < 0; dx += 2)
                        if (SUCCEEDED(h.Pick(180 + dx, 120 + dy, p, n))) px = 180 + dx, py = 120 + dy;
            ASSERT_GE(px, 0) << "nothing of the model near the centre";
            const refhost::CameraData d = h.Camera().Data();
            const refhost::DVec3 dir = refhost::Normalized(d.target - d.eye);
            const refhost::DVec3 farTarget = d.eye + dir * (6.0 * refhost::Length(d.target - d.eye));
            const float eye[3] = {float(d.eye.x), float(d.eye.y), float(d.eye.z)};
            const float target[3] = {float(farTarget.x), float(farTarget.y), float(farTarget.z)};
            const float up[3] = {float(d.up.x), float(d.up.y), float(d.up.z)};
            ASSERT_EQ(S_OK, h.SetCamera(eye, target, up));
            const double surface = refhost::Dot(refhost::DVec3(p[0], p[1], p[2]) - d.eye, dir);

            const float w = 360.0f, hh = 240.0f;
            ASSERT_EQ(S_OK, host.Vantor()->ZoomWindowExt((py - 16) / hh, (px - 24) / w, (py + 16) / hh, (px + 24) / w, 5));
            const refhost::CameraData after = h.Camera().Data();
            // In front of the surface the rectangle showed (along the old view axis) ...
            EXPECT_LT(refhost::Dot(after.eye - d.eye, dir), surface);
            // ... and whatever lies straight ahead is in front of the eye.
            float q[3];
            if (SUCCEEDED(h.Pick(180, 120, q, n))) {
                const refhost::DVec3 ahead = refhost::DVec3(q[0], q[1], q[2]) - after.eye;
                EXPECT_GT(refhost::Dot(ahead, refhost::Normalized(after.target - after.eye)), 0.005 * surface);
            }
        }
    }
}

// The wheel over the background: 40 notches out stop at ten view-all distances
// with the orbit point within that reach; 20 in then 20 out return to the start.
TEST_F(RealModels, TheWheelOverTheBackgroundKeepsTheModelInReach) {
    for (const ModelKind& m : kKinds) {
        SCOPED_TRACE(std::string(m.kind) + ": " + m.file);
        demo::CDemoHost host;
        std::string log, error;
        host.SetModel(kModels + m.file, refhost::ModelUp::FromFile);
        ASSERT_TRUE(host.LoadScene(&error)) << error;
        ASSERT_TRUE(host.Init(360, 240, &error)) << error;
        ASSERT_TRUE(host.CreateComponent(&log, &error)) << error;
        ComPtr<IVantor4> v4;
        ASSERT_EQ(S_OK, QueryTo(host.Vantor(), v4));
        host.StartView();
        refhost::CReferenceHost& h = host.Host();
        float p[3], n[3];
        ASSERT_FALSE(SUCCEEDED(h.Pick(2, 2, p, n)));
        const Pose start = PoseOf(h);
        const double viewAll = refhost::Length(start.eye - start.target);
        float centre[3], radius = 0.0f;
        ASSERT_TRUE(host.SceneSphere(centre, &radius));
        const refhost::DVec3 c(centre[0], centre[1], centre[2]);

        for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(2, 2, 1.2f));
        for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(2, 2, 1.0f / 1.2f));
        EXPECT_LT(Gap(start, PoseOf(h)), 1e-4 * viewAll);

        for (int i = 0; i < 40; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(2, 2, 1.0f / 1.2f));
        const Pose out = PoseOf(h);
        const double dist = refhost::Length(out.eye - out.target);
        // The view-all distance of the component's sphere (without the host's margin).
        EXPECT_LE(dist, 10.0 * viewAll);
        EXPECT_GT(dist, 5.0 * viewAll);
        EXPECT_LT(refhost::Length(out.target - c), 10.0 * viewAll);
    }
}

// The tour on a real model (the 110 k-triangle engine): every step's key frame
// shows something, none is one flat colour (the village's zoom end point once
// put the eye inside the engine, its walk under it).
TEST_F(RealModels, TheModelTourHasNoKeyFrameOfOneFlatColour) {
    const std::string out = dir.Path() + "/tour";
    const demotest::CommandResult run = demotest::Run(
        "VANTOR_REGISTRY=" + demotest::Quote(dir.Path() + "/registry.reg") + " " + demotest::Quote(VANTOR_DEMO_PATH) +
        " tour --size 160x120 --no-progress --png-level 1 --model " +
        demotest::Quote(kModels + "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb") + " --out " + demotest::Quote(out));
    ASSERT_EQ(0, run.iExit) << run.output;
    int nKeys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out + "/keys")) {
        SCOPED_TRACE(entry.path().filename().string());
        const demo::Image im = demotest::LoadPng(entry.path().string());
        ASSERT_FALSE(im.pixels.empty());
        std::map<COLORREF, size_t> counts;
        for (COLORREF c : im.pixels) ++counts[c];
        size_t most = 0;
        for (const auto& kv : counts) most = std::max(most, kv.second);
        EXPECT_GT(1.0 - static_cast<double>(most) / im.pixels.size(), 0.03);
        ++nKeys;
    }
    EXPECT_GE(nKeys, 10) << "the tour's general steps each write a key frame";
}

}  // namespace
