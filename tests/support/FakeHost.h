// A fake host for tests: answers every host interface, records each call with
// its arguments in order, lets a test choose results (failures, missing
// interfaces, perspective or orthographic), and counts the live references of
// every object it hands out.
//
// Calls that move the live pose (when they succeed): SetEye, SetTarget, SetUp,
// Translate (through `matrix`), SetDistance (the eye along the view line, or
// `fixedDistance` when distanceFromPose is off), SetTargetDistance, Interpolate,
// CopyFrom into the live state, SetHeight of the live state. RotateAboutTarget,
// RotateAboutEye, Roll and FitSphere only log their arguments: tests check those.
//
// Method and interface names given to SetResult, SetMissing, Calls, Count and
// Sequence are checked: a name the fake does not know fails the test.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/host.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace fake {

struct Call {
    std::string method;        // bare method name, e.g. "Translate", "GetFrame"
    std::vector<double> args;  // inputs in order; snapshot ids for state arguments
};

enum class Projection { Perspective, Orthographic, Neither };

// A camera state as the fake keeps it (live camera or snapshot).
struct CameraPose {
    float eye[3] = {0, 0, 10};
    float target[3] = {0, 0, 0};
    float up[3] = {0, 1, 0};
    float fov = 45.0f;      // perspective, degrees
    float height = 10.0f;   // orthographic view height
    Projection projection = Projection::Perspective;
};

class FakeHost;

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The object a test binds: answers IHostView, IHostViewport, IHostListenerList, IHostOverlay.
    IUnknown* View();

    // ---- configuration -----------------------------------------------------
    CameraPose pose;                       // the live camera
    float matrix[16];                      // GetMatrix result (identity by default)
    float aspect = 1.0f;                   // GetAspect
    bool distanceFromPose = true;          // GetDistance = |target - eye|, else fixedDistance
    float fixedDistance = 10.0f;
    float viewDirection[3] = {0, 0, -1};   // GetViewDirection
    float bboxMin[3] = {0, 0, 0};
    float bboxMax[3] = {1, 1, 1};
    LONG windowWidth = 200, windowHeight = 200;
    double frameTime1 = 0.0, frameTime2 = 0.05;
    BOOL noSample = FALSE;
    float renderSetting = 0.0f;
    INT units = 0;
    // Pick: result, point and normal (called for every pick; may be replaced).
    std::function<HRESULT(const POINT& pixel, float* pPoint, float* pNormal)> pick;
    HRESULT pickResult = E_FAIL;
    float pickPoint[3] = {0, 0, 0};
    float pickNormal[3] = {0, 0, 0};
    // Called at every Redraw with its flags (a test may advance the manual clock here).
    std::function<void(LONG flags)> onRedraw;

    // Makes a method return hr (a failing getter of an interface yields null).
    void SetResult(const std::string& method, HRESULT hr);
    // Makes the view (or the state object) not answer an interface:
    // "IHostView", "IHostViewport", "IHostListenerList", "IHostOverlay",
    // "IHostPerspectiveCamera", "IHostOrthoCamera".
    void SetMissing(const std::string& itf);

    // Calls every registered listener's FrameEnd(0, 0); returns how many were called.
    int FireFrameEnd();

    // ---- observation ---------------------------------------------------------
    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<Call> Calls(const std::string& method) const;
    // Method names in order, optionally only those in `only`.
    std::vector<std::string> Sequence(const std::set<std::string>& only = {}) const;
    size_t Count(const std::string& method) const { return Calls(method).size(); }
    // Whether the fake has (and logs) a method of that name.
    static bool KnowsMethod(const std::string& method);
    void ClearCalls() { m_calls.clear(); }

    // References handed out to callers and not yet given back (snapshots included).
    LONG LiveReferences() const;
    // Snapshots made by Clone that are still alive.
    int LiveSnapshots() const;
    // Id of the live state object (snapshots get ids 1, 2, ... in order of creation).
    static constexpr int kLiveStateId = 0;
    // Pose held by snapshot id (for assertions), or nullptr.
    const CameraPose* SnapshotPose(int id) const;

    // Registered frame listeners (references held by the host).
    size_t ListenerCount() const { return m_listeners.size(); }
    // Overlay elements that exist.
    struct Element {
        DWORD kind = 0;
        std::vector<float> points;
        bool visible = false;
        std::map<DWORD, std::vector<float>> attributes;
    };
    const std::map<DWORD, Element>& Elements() const { return m_elements; }

    // ---- used by the fake objects ------------------------------------------
    void Log(const std::string& method, std::vector<double> args = {});
    HRESULT Result(const std::string& method, HRESULT hrDefault = S_OK) const;
    bool Missing(const std::string& itf) const { return m_missing.count(itf) != 0; }
    float Distance() const;
    void RefChanged(LONG delta) { m_liveRefs += delta; }

    struct Impl;
    Impl* m_pImpl;

private:
    friend struct Impl;
    std::vector<Call> m_calls;
    std::map<std::string, HRESULT> m_results;
    std::set<std::string> m_missing;
    std::vector<IHostFrameListener*> m_listeners;
    std::map<DWORD, Element> m_elements;
    DWORD m_nextElement = 1;
    LONG m_liveRefs = 0;
};

}  // namespace fake
