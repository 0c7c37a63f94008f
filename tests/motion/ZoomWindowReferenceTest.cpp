// Zoom to window end to end on the reference host: a rectangle drawn around an
// object makes that object fill the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"

namespace {

// Where a world point appears in the view, as fractions (0 at the left and top).
void Project(const refhost::CReferenceHost& host, const float* pWorld, double* pX, double* pY) {
    float m[16], eye[3];
    host.GetMatrix(m);
    host.GetEye(eye);
    double d[3], view[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) d[i] = static_cast<double>(pWorld[i]) - eye[i];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) view[k] += d[i] * m[4 * i + k];
    double h;  // visible height at the point's depth
    if (host.GetProjection() == refhost::Projection::Perspective)
        h = 2.0 * -view[2] * std::tan(host.GetFieldOfView() * 3.14159265358979 / 360.0);
    else
        h = host.GetOrthoHeight();
    *pX = 0.5 + view[0] / (h * host.GetAspect());
    *pY = 0.5 - view[1] / h;
}

struct Bounds {
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
};

// A flat panel 4 wide and 2 high in the plane z = 0, off the view centre.
const float kPanel[4][3] = {{2, 1, 0}, {6, 1, 0}, {6, 3, 0}, {2, 3, 0}};

Bounds PanelBounds(const refhost::CReferenceHost& host) {
    Bounds b;
    for (const auto& corner : kPanel) {
        double x, y;
        Project(host, corner, &x, &y);
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

TEST(ZoomWindowOnReferenceHost, PanelFillsTheViewsLargerSide) {
    struct Case {
        const char* name;
        refhost::Projection projection;
        INT iAtType;
    };
    const Case cases[] = {
        {"perspective, target", refhost::Projection::Perspective, 0},
        {"perspective, host's choice", refhost::Projection::Perspective, 4},
        {"perspective, orbit point", refhost::Projection::Perspective, 2},
        {"orthographic, target", refhost::Projection::Orthographic, 0},
        {"orthographic, orbit point", refhost::Projection::Orthographic, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refhost::CReferenceHost host;
        {
            ASSERT_EQ(S_OK, host.SetWindowSize(300, 200));
            const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
            ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
            host.SetProjection(c.projection);
            ASSERT_EQ(S_OK, host.SetOrthoHeight(10));
            ASSERT_EQ(S_OK, host.Scene().AddQuad(kPanel[0], kPanel[1], kPanel[2], kPanel[3]));
            auto v = vt::CreateVantor();
            ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
            ASSERT_EQ(S_OK, v->SetInitialRotatePoint());  // the orbit point at the panel's depth

            const Bounds before = PanelBounds(host);
            ASSERT_LT(before.right - before.left, 0.5);  // small in the view to begin with
            EXPECT_EQ(S_OK, v->ZoomWindowExt(static_cast<float>(before.top), static_cast<float>(before.left),
                                             static_cast<float>(before.bottom), static_cast<float>(before.right), c.iAtType));

            const Bounds after = PanelBounds(host);
            const double w = after.right - after.left, h = after.bottom - after.top;
            EXPECT_NEAR(1.0, std::max(w, h), 1e-4);  // the wider side fills the view's width
            EXPECT_NEAR(0.5, (after.left + after.right) * 0.5, 1e-4);
            EXPECT_NEAR(0.5, (after.top + after.bottom) * 0.5, 1e-4);
            // The panel keeps its proportions: 4 by 2 in a 3 : 2 view.
            EXPECT_NEAR(w * 300 / (h * 200), 2.0, 1e-3);
            EXPECT_EQ(c.iAtType == 4 ? 1u : 0u, host.PrepareZoomWindowCalls());
        }
        EXPECT_EQ(0, host.LiveReferences());
    }
}

// A closed box (front face at z = 2) in front of a far wall, the target behind
// the box: the rectangle drawn around the box's front face. The nearest-surface
// zoom ends with the eye in front of that face and the face filling the view;
// the target's depth (type 0) would put the eye behind the front face.
TEST(ZoomWindowOnReferenceHost, NearestSurfaceEndsInFrontOfWhatTheRectangleShows) {
    struct Case {
        const char* name;
        refhost::Projection projection;
        bool bCollision;
        INT iAtType;
    };
    const Case cases[] = {
        {"perspective", refhost::Projection::Perspective, false, 5},
        {"perspective, collision detection", refhost::Projection::Perspective, true, 5},
        {"orthographic", refhost::Projection::Orthographic, false, 5},
        {"orthographic, collision detection", refhost::Projection::Orthographic, true, 5},
        {"perspective, at the target", refhost::Projection::Perspective, false, 0},
    };
    const float kFront[4][3] = {{2, 1, 2}, {4, 1, 2}, {4, 3, 2}, {2, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refhost::CReferenceHost host;
        {
            ASSERT_EQ(S_OK, host.SetWindowSize(300, 200));
            const float eye[3] = {0, 0, 10}, target[3] = {0, 0, -20}, up[3] = {0, 1, 0};
            ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
            host.SetProjection(c.projection);
            ASSERT_EQ(S_OK, host.SetOrthoHeight(16));
            const float lo[3] = {2, 1, -2}, hi[3] = {4, 3, 2};
            ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
            const float w0[3] = {-40, -40, -30}, w1[3] = {40, -40, -30}, w2[3] = {40, 40, -30}, w3[3] = {-40, 40, -30};
            ASSERT_EQ(S_OK, host.Scene().AddQuad(w0, w1, w2, w3));
            auto v = vt::CreateVantor();
            ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
            if (c.bCollision) {
                ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(1));
                ASSERT_EQ(S_OK, v->SetCollisionMinDistance(0.5f));
            }

            Bounds before;
            for (const auto& corner : kFront) {
                double x, y;
                Project(host, corner, &x, &y);
                before.left = std::min(before.left, x), before.right = std::max(before.right, x);
                before.top = std::min(before.top, y), before.bottom = std::max(before.bottom, y);
            }
            ASSERT_EQ(S_OK, v->ZoomWindowExt(static_cast<float>(before.top), static_cast<float>(before.left),
                                             static_cast<float>(before.bottom), static_cast<float>(before.right), c.iAtType));
            float e[3], t[3];
            host.GetEye(e);
            host.GetTarget(t);
            if (c.iAtType == 0) {
                EXPECT_LT(e[2], 2.0f);  // the fault the nearest-surface type repairs
                continue;
            }
            EXPECT_GT(e[2], 2.0f + 0.01f * 8.0f) << "eye at z " << e[2] << " target " << t[2];
            EXPECT_NEAR(t[2], 2.0f, 1e-3f);  // the target on the face's depth: orbits turn about it
            if (c.bCollision && c.projection == refhost::Projection::Perspective) {
                EXPECT_GE(e[2], 2.5f - 1e-3f);
            }
            Bounds after;
            for (const auto& corner : kFront) {
                double x, y;
                Project(host, corner, &x, &y);
                after.left = std::min(after.left, x), after.right = std::max(after.right, x);
                after.top = std::min(after.top, y), after.bottom = std::max(after.bottom, y);
            }
            // The face's larger side (its height, in a 3 : 2 view) fills the view, centred.
            EXPECT_NEAR(1.0, std::max(after.right - after.left, after.bottom - after.top), 1e-3);
            EXPECT_NEAR(0.5, (after.left + after.right) * 0.5, 1e-3);
            EXPECT_NEAR(0.5, (after.top + after.bottom) * 0.5, 1e-3);
        }
        EXPECT_EQ(0, host.LiveReferences());
    }
}

// A small pane stands beside the rectangle, on the eye's path to the box's front
// face (the path leaves the rectangle's cone toward its edge): without collision
// detection the eye goes through the pane; with it, it stops in front of it.
TEST(ZoomWindowOnReferenceHost, NearestSurfaceWithCollisionDetectionStopsBeforeASurfaceOnThePath) {
    for (bool bCollision : {false, true}) {
        SCOPED_TRACE(bCollision ? "collision detection" : "no collision detection");
        refhost::CReferenceHost host;
        {
            ASSERT_EQ(S_OK, host.SetWindowSize(300, 200));
            const float eye[3] = {0, 0, 10}, target[3] = {0, 0, -20}, up[3] = {0, 1, 0};
            ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
            const float lo[3] = {2, 1, -2}, hi[3] = {4, 3, 2};
            ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
            const float p0[3] = {2.0f, 1.3f, 6}, p1[3] = {2.3f, 1.3f, 6}, p2[3] = {2.3f, 1.6f, 6}, p3[3] = {2.0f, 1.6f, 6};
            ASSERT_EQ(S_OK, host.Scene().AddQuad(p0, p1, p2, p3));
            auto v = vt::CreateVantor();
            ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
            ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(bCollision ? 1 : 0));
            ASSERT_EQ(S_OK, v->SetCollisionMinDistance(0.25f));
            // The box's front face: x 2..4, y 1..3 at depth 8.
            const double h = 2.0 * 8.0 * std::tan(22.5 * 3.14159265358979 / 180.0), w = 1.5 * h;
            ASSERT_EQ(S_OK, v->ZoomWindowExt(float(0.5 - 3.0 / h), float(0.5 + 2.0 / w), float(0.5 - 1.0 / h), float(0.5 + 4.0 / w), 5));
            float e[3];
            host.GetEye(e);
            if (bCollision) {
                EXPECT_GT(e[2], 6.0f) << "through the pane";
            } else {
                EXPECT_LT(e[2], 6.0f);  // the path the check guards
                EXPECT_GT(e[2], 2.0f);
            }
        }
        EXPECT_EQ(0, host.LiveReferences());
    }
}

// Where no sample hits, the nearest-surface type does what the target type does.
TEST(ZoomWindowOnReferenceHost, NearestSurfaceOverNothingZoomsAsTheTarget) {
    for (refhost::Projection projection : {refhost::Projection::Perspective, refhost::Projection::Orthographic}) {
        float eyes[2][3], targets[2][3], heights[2];
        const INT types[2] = {0, 5};
        for (int k = 0; k < 2; ++k) {
            refhost::CReferenceHost host;
            {
                ASSERT_EQ(S_OK, host.SetWindowSize(300, 200));
                const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
                ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
                host.SetProjection(projection);
                ASSERT_EQ(S_OK, host.SetOrthoHeight(10));
                ASSERT_EQ(S_OK, host.Scene().AddQuad(kPanel[0], kPanel[1], kPanel[2], kPanel[3]));
                auto v = vt::CreateVantor();
                ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
                // The left half of the view, where the panel is not.
                ASSERT_EQ(S_OK, v->ZoomWindowExt(0.1f, 0.05f, 0.6f, 0.4f, types[k]));
                host.GetEye(eyes[k]);
                host.GetTarget(targets[k]);
                heights[k] = host.GetOrthoHeight();
            }
            EXPECT_EQ(0, host.LiveReferences());
        }
        EXPECT_VEC3_NEAR(eyes[1], eyes[0], 1e-5);
        EXPECT_VEC3_NEAR(targets[1], targets[0], 1e-5);
        EXPECT_FLOAT_EQ(heights[1], heights[0]);
    }
}

}  // namespace
