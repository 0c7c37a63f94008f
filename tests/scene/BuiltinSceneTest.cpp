// The built-in scene: its size, colours, named parts and terrain height.
#include <gtest/gtest.h>

#include <cmath>

#include "reference/RefTestUtil.h"
#include "scene/BuiltinScene.h"

using refhost::BuiltinSceneInfo;
using refhost::CScene;

namespace {

class BuiltinSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scene = new CScene;
        info = new BuiltinSceneInfo;
        ASSERT_EQ(S_OK, refhost::BuildBuiltinScene(*scene, info));
    }
    static void TearDownTestSuite() {
        delete scene;
        delete info;
    }
    static CScene* scene;
    static BuiltinSceneInfo* info;
};
CScene* BuiltinSceneTest::scene = nullptr;
BuiltinSceneInfo* BuiltinSceneTest::info = nullptr;

TEST_F(BuiltinSceneTest, HasAFewHundredThousandTrianglesEachWithAColour) {
    EXPECT_GT(scene->TriangleCount(), 200000u);
    EXPECT_LT(scene->TriangleCount(), 400000u);
    EXPECT_EQ(info->colors.size(), scene->TriangleCount());
    EXPECT_TRUE(scene->IsBuilt());
}

TEST_F(BuiltinSceneTest, NamedPartsOwnTheTrianglesAroundTheirCentres) {
    struct Case {
        const char* name;
        float aim[3];  // where the ray aims, from the part's centre
    };
    // The ring is open in the middle: aim at its tube.
    const Case cases[] = {{"red sphere", {0, 0, 0}}, {"golden ring", {3.2f, 0, 0}}, {"blue obelisk", {0, 0, 0}},
                          {"tower", {0, 0, 0}},      {"house 1", {0, 0, 0}},        {"house 5", {0, 0, 0}},
                          {"fountain", {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const refhost::Landmark* l = info->Find(c.name);
        ASSERT_NE(nullptr, l);
        ASSERT_GT(l->nTriangles, 0u);
        EXPECT_LE(l->firstTriangle + l->nTriangles, scene->TriangleCount());
        // A ray from outside toward the part hits it first.
        const float aim[3] = {l->centre[0] + c.aim[0], l->centre[1] + c.aim[1], l->centre[2] + c.aim[2]};
        const float origin[3] = {aim[0] + 3 * l->radius, aim[1] + 2 * l->radius, aim[2] + 3 * l->radius};
        const float dir[3] = {aim[0] - origin[0], aim[1] - origin[1], aim[2] - origin[2]};
        refhost::RayHit hit;
        ASSERT_TRUE(scene->Intersect(origin, dir, 2.0f, &hit));
        EXPECT_GE(hit.triangle, l->firstTriangle);
        EXPECT_LT(hit.triangle, l->firstTriangle + l->nTriangles);
    }
    EXPECT_EQ(nullptr, info->Find("no such part"));
}

TEST_F(BuiltinSceneTest, TheGroundLiesAtTheTerrainHeight) {
    for (float x : {-200.0f, -60.0f, 0.0f, 90.0f, 150.0f}) {
        for (float z : {-170.0f, -5.0f, 33.0f, 201.0f}) {
            const float origin[3] = {x, 200.0f, z}, down[3] = {0.0f, -1.0f, 0.0f};
            refhost::RayHit hit;
            ASSERT_TRUE(scene->Intersect(origin, down, 1000.0f, &hit));
            // Objects may stand on the ground; the ground is never above the height.
            EXPECT_GE(hit.point[1], refhost::BuiltinTerrainHeight(x, z) - 0.1f) << x << "," << z;
        }
    }
    // The plaza is flat, the hills are not.
    EXPECT_NEAR(0.0f, refhost::BuiltinTerrainHeight(10.0f, -20.0f), 1e-6f);
    EXPECT_GT(refhost::BuiltinTerrainHeight(150.0f, -60.0f), 15.0f);
}

TEST_F(BuiltinSceneTest, DoorsAreOpenings) {
    // Through the doorway of house 1 the ray reaches the inside; beside it, the wall.
    const refhost::Landmark* door = info->Find("house 1 door");
    ASSERT_NE(nullptr, door);
    const float dir[3] = {0.0f, 0.0f, -1.0f};
    const float through[3] = {door->centre[0], 1.0f, door->centre[2] + 5.0f};
    const float beside[3] = {door->centre[0] + 2.0f, 1.0f, door->centre[2] + 5.0f};
    refhost::RayHit a, b;
    ASSERT_TRUE(scene->Intersect(through, dir, 100.0f, &a));
    ASSERT_TRUE(scene->Intersect(beside, dir, 100.0f, &b));
    EXPECT_NEAR(b.t, 5.0f, 0.01f);
    EXPECT_GT(a.t, 6.0f);
}

}  // namespace
