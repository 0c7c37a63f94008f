// A host against the reference host: both driven through the same table of
// host calls (as the component makes them), every answer and camera read
// compared after each call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/host.h"

namespace vt {

// The scene of both hosts: a floor, a wall and a box in front of it.
struct SceneBox {
    float min[3];
    float max[3];
};
extern const SceneBox kComparisonBoxes[3];

// The host interfaces of one host, as a component holds them.
struct HostIfaces {
    explicit HostIfaces(IUnknown* pView);
    vantor::ComPtr<IHostView> view;
    vantor::ComPtr<IHostCamera> camera;
    vantor::ComPtr<IHostCameraFrame> frame;
    vantor::ComPtr<IHostCameraState> state;
};

// Everything the camera interfaces report.
struct HostReads {
    float eye[3], target[3], up[3], dir[3], m[16], dist, aspect, fov = 0, height = 0;
    bool bOrtho = false;
};
HostReads ReadHost(HostIfaces& h);
// a and b agree to float precision (relative above 1).
void ExpectSameReads(const HostReads& a, const HostReads& b, const std::string& what);

// Rows a host may leave out, and why.
enum HostCallTag {
    kEveryHost = 0,
    // The eye put on the target: a float camera keeps the two a few float
    // steps apart, and its view direction is no longer the reference host's.
    kEyeOnTarget = 1,
};

struct HostCall {
    const char* name;
    int iTag;
    std::function<HRESULT(HostIfaces&)> call;
};
// The table, in order (each row starts from where the previous one left
// both hosts), without the rows tagged with any of iLeftOut.
std::vector<HostCall> HostCallTable(int iLeftOut);

// Applies each row to the host and then to the reference host: the same
// HRESULT and the same reads, then check(row, hr, reads of the host), where a
// host's own checks go (its engine camera); before(row) runs first.
void CompareHostCalls(HostIfaces& host, HostIfaces& ref, const std::vector<HostCall>& rows,
                      const std::function<void(const HostCall&)>& before,
                      const std::function<void(const HostCall&, HRESULT, const HostReads&)>& check);

}  // namespace vt
