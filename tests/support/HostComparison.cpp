/*
 * Drives two camera hosts through the same fixed script of calls and reports through gtest where
 * their results or state differ. HostIfaces gathers the interfaces of one view, ReadHost takes a
 * snapshot through them, and ExpectSameReads compares two snapshots within a tolerance.
 * CompareHostCalls ties these together, applying each row from HostCallTable to both hosts and
 * comparing after it. The hosts are not reset between rows, so each call starts from the pose the
 * earlier ones left and row order matters.
 */
#include "support/HostComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace vt {
namespace {

// A failed query is recorded as a test failure but does not stop the test, so callers check the
// returned pointer for null.
template <class I>
vantor::ComPtr<I> Get(IUnknown* p) {
    vantor::ComPtr<I> r;
    EXPECT_EQ(S_OK, vantor::QueryTo(p, r));
    return r;
}

// The tolerance is absolute up to magnitude 1 and relative to y above it: 2e-5 for y = 0.5, 2e-4
// for y = 10. A NaN on either side compares false, even when both are NaN.
bool Near(float x, float y) { return std::fabs(x - y) <= 2e-5f * std::max(1.0f, std::fabs(y)); }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// The boxes meet at the plane y = 0: the first ends there, the other two start there. The last is
// centred on (0, 1, 0), the centre of the first FitSphere row.
const SceneBox kComparisonBoxes[3] = {
    {{-20.0f, -1.0f, -20.0f}, {20.0f, 0.0f, 20.0f}},
    {{-10.0f, 0.0f, -12.0f}, {10.0f, 6.0f, -10.0f}},
    {{-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}},
};

// Each step needs the pointer from the one before, so the chain stops at the first null and leaves
// the later members unset.
HostIfaces::HostIfaces(IUnknown* pView) : view(Get<IHostView>(pView)) {
    if (!view) return;
    EXPECT_EQ(S_OK, view->GetCamera(&camera));
    if (!camera) return;
    EXPECT_EQ(S_OK, camera->GetFrame(&frame));
    EXPECT_EQ(S_OK, camera->GetState(&state));
}

// Needs camera, frame and state to be set, since they are used without a null check.
HostReads ReadHost(HostIfaces& h) {
    HostReads r;
    EXPECT_EQ(S_OK, h.frame->GetEye(r.eye));
    EXPECT_EQ(S_OK, h.frame->GetTarget(r.target));
    EXPECT_EQ(S_OK, h.frame->GetUp(r.up));
    EXPECT_EQ(S_OK, h.frame->GetMatrix(r.m));
    EXPECT_EQ(S_OK, h.frame->GetAspect(&r.aspect));
    EXPECT_EQ(S_OK, h.camera->GetViewDirection(r.dir));
    EXPECT_EQ(S_OK, h.camera->GetDistance(&r.dist));
    vantor::ComPtr<IHostPerspectiveCamera> persp;
    vantor::ComPtr<IHostOrthoCamera> ortho;
    // The projection is found by asking the state which interface it answers; a field whose
    // interface is absent keeps its initial HostReads value.
    if (SUCCEEDED(h.state.As(persp))) {
        EXPECT_EQ(S_OK, persp->GetFieldOfView(&r.fov));
    }
    if (SUCCEEDED(h.state.As(ortho))) {
        r.bOrtho = true;
        EXPECT_EQ(S_OK, ortho->GetHeight(&r.height));
    }
    return r;
}

// Pass the reference as b, because Near scales its tolerance by the second value.
void ExpectSameReads(const HostReads& a, const HostReads& b, const std::string& what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 3; ++i) {
        EXPECT_PRED2(Near, a.eye[i], b.eye[i]) << "eye " << i;
        EXPECT_PRED2(Near, a.target[i], b.target[i]) << "target " << i;
        EXPECT_PRED2(Near, a.up[i], b.up[i]) << "up " << i;
        EXPECT_PRED2(Near, a.dir[i], b.dir[i]) << "dir " << i;
    }
    for (int i = 0; i < 16; ++i) EXPECT_PRED2(Near, a.m[i], b.m[i]) << "matrix " << i;
    EXPECT_PRED2(Near, a.dist, b.dist);
    EXPECT_PRED2(Near, a.aspect, b.aspect);
    EXPECT_EQ(a.bOrtho, b.bOrtho);
    EXPECT_PRED2(Near, a.fov, b.fov);
    EXPECT_PRED2(Near, a.height, b.height);
}

// Drops each row whose tag shares a bit with iLeftOut; 0 keeps the whole table.
std::vector<HostCall> HostCallTable(int iLeftOut) {
    using H = HostIfaces;
    // Several rows rely on earlier ones. SetTarget puts the target at (1, 2, -3), so the eye at
    // (1, 30, -3) is straight above it and the following SetUp (0, 1, 0) lies along the view. Keep
    // such groups together when adding rows.
    const HostCall rows[] = {
        {"RotateAboutTarget y 30", kEveryHost, [](H& h) { return h.camera->RotateAboutTarget(0, 1, 0, 30); }},
        {"RotateAboutTarget skew -47", kEveryHost, [](H& h) { return h.camera->RotateAboutTarget(0.3f, -1, 0.2f, -47); }},
        {"RotateAboutEye x 10", kEveryHost, [](H& h) { return h.camera->RotateAboutEye(1, 0, 0, 10); }},
        {"RotateAboutEye zero axis", kEveryHost, [](H& h) { return h.camera->RotateAboutEye(0, 0, 0, 10); }},
        {"Translate", kEveryHost, [](H& h) { return h.camera->Translate(1.5f, -0.25f, 2); }},
        {"SetDistance 7", kEveryHost, [](H& h) { return h.camera->SetDistance(7); }},
        {"SetDistance 0 (kept apart)", kEyeOnTarget, [](H& h) { return h.camera->SetDistance(0); }},
        {"SetDistance 12", kEveryHost, [](H& h) { return h.camera->SetDistance(12); }},
        {"SetTargetDistance 3", kEveryHost, [](H& h) { return h.camera->SetTargetDistance(3); }},
        {"Roll 25", kEveryHost, [](H& h) { return h.camera->Roll(25); }},
        {"SetTarget", kEveryHost, [](H& h) { return h.frame->SetTarget(1, 2, -3); }},
        {"SetEye", kEveryHost, [](H& h) { return h.frame->SetEye(4, 5, 6); }},
        {"SetEye on the target", kEyeOnTarget, [](H& h) { return h.frame->SetEye(1, 2, -3); }},
        {"SetUp tilted", kEveryHost, [](H& h) { return h.frame->SetUp(0.2f, 1, 0); }},
        {"SetEye straight above (up carried)", kEveryHost, [](H& h) { return h.frame->SetEye(1, 30, -3); }},
        {"SetUp along the view (kept)", kEveryHost, [](H& h) { return h.frame->SetUp(0, 1, 0); }},
        {"SetEye back to the side", kEveryHost, [](H& h) { return h.frame->SetEye(9, 4, 2); }},
        {"FitSphere", kEveryHost, [](H& h) { return h.camera->FitSphere(0, 1, 0, 5); }},
        {"FitSphere radius 0", kEveryHost, [](H& h) { return h.camera->FitSphere(2, 1, 0, 0); }},
        {"FitSphere negative", kEveryHost, [](H& h) { return h.camera->FitSphere(2, 1, 0, -1); }},
        {"SetHeight 6", kEveryHost, [](H& h) {
             vantor::ComPtr<IHostOrthoCamera> o;
             // Without an orthographic state the row returns S_FALSE, so two perspective hosts
             // still agree on the result.
             return SUCCEEDED(h.state.As(o)) ? o->SetHeight(6) : S_FALSE;
         }},
        {"Translate NaN", kEveryHost, [](H& h) { return h.camera->Translate(kNaN, 0, 0); }},
        {"RotateAboutTarget inf", kEveryHost, [](H& h) { return h.camera->RotateAboutTarget(0, 1, 0, kInf); }},
        {"SetEye beyond float range", kEveryHost, [](H& h) { return h.frame->SetEye(FLT_MAX, FLT_MAX, FLT_MAX); }},
        {"SetDistance NaN", kEveryHost, [](H& h) { return h.camera->SetDistance(kNaN); }},
        {"SetUp zero", kEveryHost, [](H& h) { return h.frame->SetUp(0, 0, 0); }},
        {"Roll -inf", kEveryHost, [](H& h) { return h.camera->Roll(-kInf); }},
    };
    std::vector<HostCall> out;
    for (const HostCall& r : rows)
        if ((r.iTag & iLeftOut) == 0) out.push_back(r);
    return out;
}

// Mismatches don't end the loop, so one divergence can make later rows fail too; start from the
// first row reported.
void CompareHostCalls(HostIfaces& host, HostIfaces& ref, const std::vector<HostCall>& rows,
                      const std::function<void(const HostCall&)>& before,
                      const std::function<void(const HostCall&, HRESULT, const HostReads&)>& check) {
    ExpectSameReads(ReadHost(host), ReadHost(ref), "start");
    for (const HostCall& row : rows) {
        if (before) before(row);
        const HRESULT hrHost = row.call(host), hrRef = row.call(ref);
        EXPECT_EQ(hrRef, hrHost) << row.name;
        // Read once after both calls, so check receives the same values that were compared.
        const HostReads reads = ReadHost(host);
        ExpectSameReads(reads, ReadHost(ref), row.name);
        if (check) check(row, hrHost, reads);
    }
}

}  // namespace vt
