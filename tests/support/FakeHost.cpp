/*
 * Plays the host of a camera and a view for tests, behind the interfaces that the tested component
 * calls. A call typically logs its name and numeric arguments, looks up the result a test has set
 * for it, and only on success reads or changes the data kept in FakeHost, such as the pose, the
 * overlay elements and the listeners. One object of each kind belongs to the host and points back
 * to it, while camera snapshots live by their references alone. References handed out go into one
 * count, which tests read and which the destructor consults before it frees anything.
 */
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vantor/InterfaceMap.h"
#include "vantor/RefCounted.h"

namespace fake {

namespace {

// Every fake object: each reference handed out is counted as live in the host;
// an object the host owns starts with the host's own reference, not counted.
template <class Derived, class First, class... Rest>
struct FakeObject : vantor::RefCounted<Derived, First, Rest...> {
    using Base = vantor::RefCounted<Derived, First, Rest...>;
    // cInitial is not reported to the host: it is 1 for an object the host owns, whose own
    // reference must not look like a leak, and 0 for a snapshot.
    explicit FakeObject(FakeHost* pHost, ULONG cInitial = 1) : Base(cInitial), m_pHost(pHost) {}
    void OnAddRef() { m_pHost->RefChanged(+1); }
    // The host is told before the base acts on cLeft, because the base may destroy the object
    // there, and m_pHost with it.
    void OnRelease(ULONG cLeft) {
        m_pHost->RefChanged(-1);
        Base::OnRelease(cLeft);
    }
    FakeHost* m_pHost;
};

// Hands out p with a new reference (an out-parameter known to be non-null).
template <class T>
HRESULT Hand(T* p, void** ppv) {
    // The pointer is stored as a void*, so no conversion between bases happens afterwards. For a
    // class with several interfaces the caller therefore casts to the one its out-parameter
    // declares, as Clone and GetState do.
    p->AddRef();
    *ppv = p;
    return S_OK;
}

// Both pointers must be valid for three floats; callers check optional out-parameters first.
void Copy3(float* dst, const float* src) { std::memcpy(dst, src, 3 * sizeof(float)); }

}  // namespace

// Declared ahead because Impl needs only pointers to it, while the inline methods of FakeState
// need Impl complete.
struct FakeState;

// Holds the objects behind the host. The nested types are only declared here, since their bodies
// use both Impl and FakeState.
struct FakeHost::Impl {
    struct View;
    struct Camera;
    struct Frame;
    struct Units;
    struct Graphics;
    View* view = nullptr;
    Camera* camera = nullptr;
    Frame* frame = nullptr;
    FakeState* liveState = nullptr;
    Units* units = nullptr;
    Graphics* graphics = nullptr;
    // Finds live snapshots by id and does not own them: Clone enters a snapshot and its destructor
    // takes it out.
    std::map<int, FakeState*> snapshots;
    // Ids count up and are not used again after a release, so an id in the call log stands for one
    // snapshot only.
    int nextSnapshot = 1;
};

// Serves as both the live camera state and a snapshot of it; m_id tells which, and Pose hides the
// difference from the other methods.
struct FakeState final : FakeObject<FakeState, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera> {
    // A snapshot starts with no reference: its first is the one Clone hands out.
    FakeState(FakeHost* pHost, int id, const CameraPose* pPose)
        : FakeObject(pHost, id == FakeHost::kLiveStateId ? 1 : 0), m_id(id) {
        // The live state is made with a null pPose, as its pose is the one in the host.
        if (pPose) m_pose = *pPose;
    }
    ~FakeState() {
        // Only snapshots are in the map. The removal makes LiveSnapshots fall and SnapshotPose
        // answer null once the last reference is gone.
        if (m_id != FakeHost::kLiveStateId) m_pHost->m_pImpl->snapshots.erase(m_id);
    }
    // For the live state this is the host's own pose, so a CopyFrom or SetHeight on it moves the
    // host camera at once. A snapshot changes only its own copy.
    CameraPose& Pose() { return m_id == FakeHost::kLiveStateId ? m_pHost->pose : m_pose; }

    // The two projection interfaces depend on the pose at the time of the query: a perspective
    // pose offers IHostPerspectiveCamera and refuses IHostOrthoCamera. When the projection of the
    // live pose changes, the answers of the same object change with it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv)
            .Identity(static_cast<IHostCameraState*>(this))
            .Entry(static_cast<IHostCameraState*>(this))
            .EntryIf(static_cast<IHostPerspectiveCamera*>(this),
                     [&] { return Pose().projection == Projection::Perspective && !m_pHost->Missing("IHostPerspectiveCamera"); })
            .EntryIf(static_cast<IHostOrthoCamera*>(this),
                     [&] { return Pose().projection == Projection::Orthographic && !m_pHost->Missing("IHostOrthoCamera"); })
            .Answer();
    }

    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override {
        // The cast is needed to reach the id and the pose. A null or foreign state gives null
        // here, is logged as -1 and ends in E_INVALIDARG, unless the test has set a failure, which
        // goes first.
        FakeState* p = dynamic_cast<FakeState*>(pFrom);
        m_pHost->Log("CopyFrom", {static_cast<double>(p ? p->m_id : -1)});
        HRESULT hr = m_pHost->Result("CopyFrom");
        if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_INVALIDARG;
        // Copies the whole pose, projection included, so the target may offer a different camera
        // interface afterwards.
        Pose() = p->Pose();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override {
        // Logs the id of the source; the id of the new snapshot is not in the log.
        m_pHost->Log("Clone", {static_cast<double>(m_id)});
        if (!ppClone) return E_POINTER;
        *ppClone = nullptr;
        // Asked before anything is made, so a failing Clone uses up no id and leaves no snapshot.
        HRESULT hr = m_pHost->Result("Clone");
        if (FAILED(hr)) return hr;
        FakeHost::Impl* pImpl = m_pHost->m_pImpl;
        int id = pImpl->nextSnapshot++;
        // Starts with no reference. Hand adds the first, which belongs to the caller, so the
        // caller's last Release ends the snapshot.
        FakeState* p = new FakeState(m_pHost, id, &Pose());
        pImpl->snapshots[id] = p;
        return Hand(static_cast<IHostCameraState*>(p), reinterpret_cast<void**>(ppClone));
    }
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override {
        m_pHost->Log("GetFieldOfView");
        HRESULT hr = m_pHost->Result("GetFieldOfView");
        // The angle is given whatever the projection is; only QueryInterface keeps the projections
        // apart.
        if (SUCCEEDED(hr) && pDegrees) *pDegrees = Pose().fov;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override {
        m_pHost->Log("GetHeight");
        HRESULT hr = m_pHost->Result("GetHeight");
        if (SUCCEEDED(hr) && pHeight) *pHeight = Pose().height;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override {
        m_pHost->Log("SetHeight", {fHeight});
        HRESULT hr = m_pHost->Result("SetHeight");
        if (SUCCEEDED(hr)) Pose().height = fHeight;
        return hr;
    }

    int m_id;
    // Used for snapshots only; the live state reads and writes the pose in the host.
    CameraPose m_pose;
};

struct FakeHost::Impl::Units final : FakeObject<FakeHost::Impl::Units, IHostUnitsSource> {
    explicit Units(FakeHost* p) : FakeObject(p) {}
    HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) override {
        m_pHost->Log("GetUnits");
        HRESULT hr = m_pHost->Result("GetUnits");
        if (SUCCEEDED(hr) && pUnits) *pUnits = m_pHost->units;
        return hr;
    }
};

// Eye, target and up are those of the live pose, while matrix and aspect are separate fields of
// the host. Setting the eye does not update the matrix; a test that needs both to agree sets both.
struct FakeHost::Impl::Frame final : FakeObject<FakeHost::Impl::Frame, IHostCameraFrame> {
    explicit Frame(FakeHost* p) : FakeObject(p) {}
    // Copies n floats, so dst needs room for 16 with GetMatrix, 3 with the vectors and 1 with
    // GetAspect. On failure dst is left untouched.
    HRESULT Get(const char* name, const float* src, float* dst, int n) {
        m_pHost->Log(name);
        HRESULT hr = m_pHost->Result(name);
        if (SUCCEEDED(hr) && dst) std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(float));
        return hr;
    }
    // The call is logged before the result is known, so a refused setter still shows in the log
    // while the pose keeps its old values.
    HRESULT Set(const char* name, float* dst, float x, float y, float z) {
        m_pHost->Log(name, {x, y, z});
        HRESULT hr = m_pHost->Result(name);
        if (SUCCEEDED(hr)) {
            dst[0] = x;
            dst[1] = y;
            dst[2] = z;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) override { return Get("GetMatrix", m_pHost->matrix, pMatrix, 16); }
    HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) override { return Get("GetAspect", &m_pHost->aspect, pAspect, 1); }
    HRESULT STDMETHODCALLTYPE GetTarget(float* pV) override { return Get("GetTarget", m_pHost->pose.target, pV, 3); }
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override { return Set("SetTarget", m_pHost->pose.target, x, y, z); }
    HRESULT STDMETHODCALLTYPE GetEye(float* pV) override { return Get("GetEye", m_pHost->pose.eye, pV, 3); }
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override { return Set("SetEye", m_pHost->pose.eye, x, y, z); }
    HRESULT STDMETHODCALLTYPE GetUp(float* pV) override { return Get("GetUp", m_pHost->pose.up, pV, 3); }
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override { return Set("SetUp", m_pHost->pose.up, x, y, z); }
};

struct FakeHost::Impl::Camera final : FakeObject<FakeHost::Impl::Camera, IHostCamera> {
    explicit Camera(FakeHost* p) : FakeObject(p) {}
    // Logs and answers, nothing more. RotateAboutTarget, RotateAboutEye, Roll and FitSphere stop
    // here, so tests see them in the log and not in the pose.
    HRESULT Simple(const char* name, std::vector<double> args) {
        m_pHost->Log(name, std::move(args));
        return m_pHost->Result(name);
    }
    HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float d) override {
        return Simple("RotateAboutTarget", {x, y, z, d});
    }
    HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** ppFrame) override {
        m_pHost->Log("GetFrame");
        // The null check comes after the log entry, so a call with a null pointer is recorded as
        // well. The out-parameter is then cleared, and a failing result leaves null in it.
        if (!ppFrame) return E_POINTER;
        *ppFrame = nullptr;
        HRESULT hr = m_pHost->Result("GetFrame");
        if (FAILED(hr)) return hr;
        return Hand(m_pHost->m_pImpl->frame, reinterpret_cast<void**>(ppFrame));
    }
    HRESULT STDMETHODCALLTYPE RotateAboutEye(float x, float y, float z, float d) override {
        return Simple("RotateAboutEye", {x, y, z, d});
    }
    HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) override {
        FakeState* f = dynamic_cast<FakeState*>(pFrom);
        FakeState* e = dynamic_cast<FakeState*>(pTo);
        m_pHost->Log("Interpolate", {static_cast<double>(f ? f->m_id : -1), static_cast<double>(e ? e->m_id : -1), t});
        HRESULT hr = m_pHost->Result("Interpolate");
        if (FAILED(hr) || !f || !e) return FAILED(hr) ? hr : E_INVALIDARG;
        // Copies, not references: either state may be the live one, whose pose is the very one
        // written below.
        CameraPose a = f->Pose(), b = e->Pose();
        // At or beyond an end the pose is taken over whole, with no rounding: t = -0.5 gives the
        // start and t = 1.5 the end.
        if (t <= 0.0f) {
            m_pHost->pose = a;
        } else if (t >= 1.0f) {
            m_pHost->pose = b;
        } else {
            // Starts from the end pose, so what is not blended below, such as the projection,
            // comes from there.
            CameraPose r = b;
            for (int i = 0; i < 3; ++i) {
                r.eye[i] = a.eye[i] + (b.eye[i] - a.eye[i]) * t;
                r.target[i] = a.target[i] + (b.target[i] - a.target[i]) * t;
                // Blended per component and not brought back to unit length: halfway between
                // (0,0,1) and (0,1,0) up is (0,0.5,0.5).
                r.up[i] = a.up[i] + (b.up[i] - a.up[i]) * t;
            }
            // For example 30 to 60 degrees at t = 0.25 gives 30 + 30 * 0.25 = 37.5.
            r.fov = a.fov + (b.fov - a.fov) * t;
            r.height = a.height + (b.height - a.height) * t;
            m_pHost->pose = r;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Translate(float dx, float dy, float dz) override {
        HRESULT hr = Simple("Translate", {dx, dy, dz});
        if (SUCCEEDED(hr)) {
            const float* m = m_pHost->matrix;
            for (int i = 0; i < 3; ++i) {
                // Turns the step from camera axes into world axes with the upper 3x3 part of the
                // matrix, stored row by row. The fourth column is left out, as a step has no
                // position. If the first row is (0,0,1,0), a dz of 2 moves x by 2.
                float w = m[4 * i] * dx + m[4 * i + 1] * dy + m[4 * i + 2] * dz;
                m_pHost->pose.eye[i] += w;
                // Eye and target move by the same step, so direction and distance stay as they
                // were.
                m_pHost->pose.target[i] += w;
            }
        }
        return hr;
    }
    // Unit vector from eye to target, taken from the pose and not from the viewDirection field. If
    // the two points coincide there is no direction to scale, and (0,0,-1) is used instead of
    // dividing by zero.
    void Direction(float* dir) {
        double d[3], len = 0;
        for (int i = 0; i < 3; ++i) {
            d[i] = static_cast<double>(m_pHost->pose.target[i]) - m_pHost->pose.eye[i];
            len += d[i] * d[i];
        }
        len = std::sqrt(len);
        for (int i = 0; i < 3; ++i) dir[i] = len > 0 ? static_cast<float>(d[i] / len) : (i == 2 ? -1.0f : 0.0f);
    }
    // Moves the target and keeps the eye. With the eye at (0,0,10) and the target at the origin,
    // the direction is (0,0,-1) and d = 4 puts the target at (0,0,6).
    HRESULT STDMETHODCALLTYPE SetTargetDistance(float d) override {
        HRESULT hr = Simple("SetTargetDistance", {d});
        if (SUCCEEDED(hr)) {
            float dir[3];
            // Worked out before the loop, which overwrites the target it is based on.
            Direction(dir);
            for (int i = 0; i < 3; ++i) m_pHost->pose.target[i] = m_pHost->pose.eye[i] + dir[i] * d;
        }
        return hr;
    }
    // Moves the eye and keeps the target, the reverse of SetTargetDistance: with the eye at
    // (0,0,10) and the target at the origin, d = 4 puts the eye at (0,0,4).
    HRESULT STDMETHODCALLTYPE SetDistance(float d) override {
        HRESULT hr = Simple("SetDistance", {d});
        if (SUCCEEDED(hr)) {
            if (m_pHost->distanceFromPose) {
                float dir[3];
                Direction(dir);
                for (int i = 0; i < 3; ++i) m_pHost->pose.eye[i] = m_pHost->pose.target[i] - dir[i] * d;
            } else {
                // In this mode the distance is a plain number that GetDistance gives back, and the
                // pose does not move.
                m_pHost->fixedDistance = d;
            }
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Roll(float d) override { return Simple("Roll", {d}); }
    HRESULT STDMETHODCALLTYPE FitSphere(float x, float y, float z, float r) override { return Simple("FitSphere", {x, y, z, r}); }
    HRESULT STDMETHODCALLTYPE GetViewDirection(float* pDir) override {
        m_pHost->Log("GetViewDirection");
        HRESULT hr = m_pHost->Result("GetViewDirection");
        // This is a field of its own, not derived from the pose; moving the eye or the target does
        // not change it.
        if (SUCCEEDED(hr) && pDir) Copy3(pDir, m_pHost->viewDirection);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetDistance(float* pDistance) override {
        m_pHost->Log("GetDistance");
        HRESULT hr = m_pHost->Result("GetDistance");
        if (SUCCEEDED(hr) && pDistance) *pDistance = m_pHost->Distance();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** ppState) override {
        m_pHost->Log("GetState");
        if (!ppState) return E_POINTER;
        *ppState = nullptr;
        HRESULT hr = m_pHost->Result("GetState");
        if (FAILED(hr)) return hr;
        // The same object that GetCameraState of the view hands out, with one more reference.
        return Hand(static_cast<IHostCameraState*>(m_pHost->m_pImpl->liveState), reinterpret_cast<void**>(ppState));
    }
};

struct FakeHost::Impl::Graphics final : FakeObject<FakeHost::Impl::Graphics, IHostOverlayGraphics> {
    explicit Graphics(FakeHost* p) : FakeObject(p) {}
    // Records the description as a flat list: kind, first reserved word, number of points,
    // coordinates per point, then the coordinates and the remaining reserved words. Two points of
    // three coordinates give 4 + 6 = 10 numbers before those last words.
    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override {
        std::vector<double> args;
        std::vector<float> points;
        if (pDesc) {
            args = {static_cast<double>(pDesc->dwKind), static_cast<double>(pDesc->dwReserved0), static_cast<double>(pDesc->nPoints),
                    static_cast<double>(pDesc->nCoordinates)};
            // Without a point array the counts are still logged, but no coordinates follow them.
            if (pDesc->pPoints)
                for (DWORD i = 0; i < pDesc->nPoints * pDesc->nCoordinates; ++i) {
                    points.push_back(pDesc->pPoints[i]);
                    args.push_back(pDesc->pPoints[i]);
                }
            for (DWORD w : pDesc->dwReserved1) args.push_back(static_cast<double>(w));
        }
        m_pHost->Log("CreateElement", args);
        HRESULT hr = m_pHost->Result("CreateElement");
        if (FAILED(hr)) return hr;
        // Checked after the log and the set result, so a test can see the call with a null
        // argument, and a set failure goes before E_POINTER.
        if (!pDesc || !pElement) return E_POINTER;
        // A failed call returns before this line and uses up no id.
        DWORD id = m_pHost->m_nextElement++;
        FakeHost::Element& e = m_pHost->m_elements[id];
        e.kind = pDesc->dwKind;
        e.points = points;
        *pElement = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override {
        m_pHost->Log("DeleteElement", {static_cast<double>(dwElement)});
        HRESULT hr = m_pHost->Result("DeleteElement");
        // Erasing an id that is not there does nothing and is no error; the caller gets the set
        // result either way.
        if (SUCCEEDED(hr)) m_pHost->m_elements.erase(dwElement);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override {
        m_pHost->Log("SetElementFloat", {static_cast<double>(dwElement), static_cast<double>(dwAttribute), fValue});
        HRESULT hr = m_pHost->Result("SetElementFloat");
        auto it = m_pHost->m_elements.find(dwElement);
        // One value is kept as a list of one, so attributes look the same whichever setter wrote
        // them. For an unknown element nothing is stored and the result is unchanged.
        if (SUCCEEDED(hr) && it != m_pHost->m_elements.end()) it->second.attributes[dwAttribute] = {fValue};
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override {
        std::vector<double> args = {static_cast<double>(dwElement), static_cast<double>(dwAttribute), static_cast<double>(nCount)};
        std::vector<float> values;
        // A null array or a count of zero or less gives no values, but the count is logged as it
        // was passed.
        for (LONG i = 0; pValues && i < nCount; ++i) {
            args.push_back(pValues[i]);
            values.push_back(pValues[i]);
        }
        m_pHost->Log("SetElementFloats", args);
        HRESULT hr = m_pHost->Result("SetElementFloats");
        auto it = m_pHost->m_elements.find(dwElement);
        if (SUCCEEDED(hr) && it != m_pHost->m_elements.end()) it->second.attributes[dwAttribute] = values;
        return hr;
    }
};

// One object answers for four interfaces, so the component has to move between them with
// QueryInterface, where a test can leave any of them out.
struct FakeHost::Impl::View final
    : FakeObject<FakeHost::Impl::View, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
    explicit View(FakeHost* p) : FakeObject(p) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // Makes a condition for one interface name. It is checked at each query, so a SetMissing
        // takes effect from the next query on, while pointers obtained earlier keep working.
        const auto offered = [this](const char* itf) { return [this, itf] { return !m_pHost->Missing(itf); }; };
        return vantor::InterfaceMap(riid, ppv)
            .Identity(static_cast<IHostView*>(this))
            .EntryIf(static_cast<IHostView*>(this), offered("IHostView"))
            .EntryIf(static_cast<IHostViewport*>(this), offered("IHostViewport"))
            .EntryIf(static_cast<IHostListenerList*>(this), offered("IHostListenerList"))
            .EntryIf(static_cast<IHostOverlay*>(this), offered("IHostOverlay"))
            .Answer();
    }

    // IHostView
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) override {
        m_pHost->Log("GetCameraState");
        if (!ppState) return E_POINTER;
        *ppState = nullptr;
        HRESULT hr = m_pHost->Result("GetCameraState");
        if (FAILED(hr)) return hr;
        return Hand(static_cast<IHostCameraState*>(m_pHost->m_pImpl->liveState), reinterpret_cast<void**>(ppState));
    }
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override {
        m_pHost->Log("GetBBox");
        HRESULT hr = m_pHost->Result("GetBBox");
        if (SUCCEEDED(hr)) {
            // Each corner is optional, so a caller may ask for one of them only.
            if (pMin) Copy3(pMin, m_pHost->bboxMin);
            if (pMax) Copy3(pMax, m_pHost->bboxMax);
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) override {
        m_pHost->Log("GetCamera");
        if (!ppCamera) return E_POINTER;
        *ppCamera = nullptr;
        HRESULT hr = m_pHost->Result("GetCamera");
        if (FAILED(hr)) return hr;
        return Hand(m_pHost->m_pImpl->camera, reinterpret_cast<void**>(ppCamera));
    }
    HRESULT STDMETHODCALLTYPE UpdateBBox() override {
        m_pHost->Log("UpdateBBox");
        return m_pHost->Result("UpdateBBox");
    }
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override {
        m_pHost->Log("Redraw", {static_cast<double>(lFlags)});
        // Runs inside the call and before the result is looked up, so the callback can still set
        // the result of this very Redraw.
        if (m_pHost->onRedraw) m_pHost->onRedraw(lFlags);
        return m_pHost->Result("Redraw");
    }
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override {
        // A null pixel is logged as (-1, -1), so the log entry has two numbers in either case.
        POINT px = pPixel ? *pPixel : POINT{-1, -1};
        m_pHost->Log("Pick", {static_cast<double>(px.x), static_cast<double>(px.y)});
        // The callback, if set, takes over the whole answer, outputs included. Otherwise the
        // answer comes from pickResult and the fixed point and normal, not from the results set by
        // method name.
        if (m_pHost->pick) return m_pHost->pick(px, pPoint, pNormal);
        HRESULT hr = m_pHost->pickResult;
        if (SUCCEEDED(hr)) {
            if (pPoint) Copy3(pPoint, m_pHost->pickPoint);
            if (pNormal) Copy3(pNormal, m_pHost->pickNormal);
        }
        return hr;
    }

    // IHostViewport
    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) override {
        m_pHost->Log("GetRenderSetting");
        HRESULT hr = m_pHost->Result("GetRenderSetting");
        if (SUCCEEDED(hr) && pValue) *pValue = m_pHost->renderSetting;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) override {
        m_pHost->Log("GetUnitsSource");
        if (!ppSource) return E_POINTER;
        *ppSource = nullptr;
        HRESULT hr = m_pHost->Result("GetUnitsSource");
        if (FAILED(hr)) return hr;
        return Hand(m_pHost->m_pImpl->units, reinterpret_cast<void**>(ppSource));
    }
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) override {
        m_pHost->Log("GetWindowSize");
        HRESULT hr = m_pHost->Result("GetWindowSize");
        if (SUCCEEDED(hr)) {
            if (pWidth) *pWidth = m_pHost->windowWidth;
            if (pHeight) *pHeight = m_pHost->windowHeight;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) override {
        m_pHost->Log("GetFrameTimes");
        HRESULT hr = m_pHost->Result("GetFrameTimes");
        if (SUCCEEDED(hr)) {
            // The three outputs are independent; a null one is passed over and the others are
            // still filled.
            if (pTime1) *pTime1 = m_pHost->frameTime1;
            if (pTime2) *pTime2 = m_pHost->frameTime2;
            if (pNoSample) *pNoSample = m_pHost->noSample;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG bNotify) override {
        m_pHost->Log("SetNotifyDMSinks", {static_cast<double>(bNotify)});
        return m_pHost->Result("SetNotifyDMSinks");
    }
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override {
        m_pHost->Log("PrepareZoomWindow", {fTop, fLeft, fBottom, fRight});
        return m_pHost->Result("PrepareZoomWindow");
    }

    // IHostListenerList
    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) override {
        m_pHost->Log("AddListener");
        HRESULT hr = m_pHost->Result("AddListener");
        if (FAILED(hr)) return hr;
        if (!pListener) return E_POINTER;
        // The list holds a reference of its own to the listener, given back by RemoveListener or
        // by the destructor. A listener added twice is in the list twice, with two references.
        pListener->AddRef();
        m_pHost->m_listeners.push_back(pListener);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) override {
        m_pHost->Log("RemoveListener");
        HRESULT hr = m_pHost->Result("RemoveListener");
        if (FAILED(hr)) return hr;
        auto& l = m_pHost->m_listeners;
        for (auto it = l.begin(); it != l.end(); ++it) {
            if (*it == pListener) {
                // Taken out of the list before the Release, which may destroy the listener or lead
                // back into the host. The iterator is not used after the erase.
                l.erase(it);
                pListener->Release();
                return S_OK;
            }
        }
        // Not in the list: a success code, but one that a test can tell from S_OK. Of a listener
        // added twice, one call removes one entry.
        return S_FALSE;
    }

    // IHostOverlay
    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) override {
        m_pHost->Log("GetGraphics");
        if (!ppGraphics) return E_POINTER;
        *ppGraphics = nullptr;
        HRESULT hr = m_pHost->Result("GetGraphics");
        if (FAILED(hr)) return hr;
        return Hand(m_pHost->m_pImpl->graphics, reinterpret_cast<void**>(ppGraphics));
    }
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) override {
        m_pHost->Log("SetElementVisible", {static_cast<double>(dwElement), static_cast<double>(bVisible)});
        HRESULT hr = m_pHost->Result("SetElementVisible");
        auto it = m_pHost->m_elements.find(dwElement);
        // Any value other than 0 counts as visible. An unknown element is passed over without an
        // error.
        if (SUCCEEDED(hr) && it != m_pHost->m_elements.end()) it->second.visible = bVisible != 0;
        return hr;
    }
};

// Impl has to exist before the objects are made, as they are stored in it. They get a pointer to a
// host still under construction and only keep it.
FakeHost::FakeHost() : m_pImpl(new Impl) {
    // Indices 0, 5, 10 and 15 are the diagonal, so the matrix starts as the identity and Translate
    // moves along the world axes.
    for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m_pImpl->view = new Impl::View(this);
    m_pImpl->camera = new Impl::Camera(this);
    m_pImpl->frame = new Impl::Frame(this);
    m_pImpl->liveState = new FakeState(this, kLiveStateId, nullptr);
    m_pImpl->units = new Impl::Units(this);
    m_pImpl->graphics = new Impl::Graphics(this);
}

FakeHost::~FakeHost() {
    // Listeners first: releasing a component may give back its host references.
    std::vector<IHostFrameListener*> listeners;
    // The list is emptied first, so a listener that calls RemoveListener while it is released
    // finds nothing there and gets S_FALSE. It cannot disturb the loop or be released twice.
    listeners.swap(m_listeners);
    for (IHostFrameListener* p : listeners) p->Release();
    // Read only after the listeners are gone, as their release may have brought the count down.
    if (m_liveRefs != 0) {
        // Something still holds our objects: leak them rather than leave it dangling.
        return;
    }
    // These objects still have the host's own first reference, so Release has not destroyed them
    // and they are deleted directly. Snapshots need no delete: with no reference left they are
    // gone already. Impl goes last because it holds the pointers.
    delete m_pImpl->view;
    delete m_pImpl->camera;
    delete m_pImpl->frame;
    delete m_pImpl->liveState;
    delete m_pImpl->units;
    delete m_pImpl->graphics;
    delete m_pImpl;
}

// Adds no reference, so a caller that keeps the pointer takes one itself. The cast picks one base,
// as the object has an IUnknown through each of its interfaces.
IUnknown* FakeHost::View() { return static_cast<IHostView*>(m_pImpl->view); }

// Calls the listeners that are in the list at the start and returns their number. A listener may
// remove itself or add others during FrameEnd: the copy keeps the loop valid, and the extra
// references keep a removed one alive to the end. One added meanwhile waits for the next round.
int FakeHost::FireFrameEnd() {
    std::vector<IHostFrameListener*> copy = m_listeners;
    for (IHostFrameListener* p : copy) p->AddRef();
    for (IHostFrameListener* p : copy) p->FrameEnd(0, 0);
    for (IHostFrameListener* p : copy) p->Release();
    return static_cast<int>(copy.size());
}

namespace {

// Every method the fake logs, by the name it logs.
const std::set<std::string>& KnownMethods() {
    // A new fake method has to be entered here as well, or its first call fails the test through
    // Log.
    static const std::set<std::string> kNames = {
        "AddListener", "Clone", "CopyFrom", "CreateElement", "DeleteElement", "FitSphere", "GetAspect", "GetBBox",
        "GetCamera", "GetCameraState", "GetDistance", "GetEye", "GetFieldOfView", "GetFrame", "GetFrameTimes",
        "GetGraphics", "GetHeight", "GetMatrix", "GetRenderSetting", "GetState", "GetTarget", "GetUnits",
        "GetUnitsSource", "GetUp", "GetViewDirection", "GetWindowSize", "Interpolate", "Pick", "PrepareZoomWindow",
        "Redraw", "RemoveListener", "Roll", "RotateAboutEye", "RotateAboutTarget", "SetDistance", "SetElementFloat",
        "SetElementFloats", "SetElementVisible", "SetEye", "SetHeight", "SetNotifyDMSinks", "SetTarget",
        "SetTargetDistance", "SetUp", "Translate", "UpdateBBox"};
    return kNames;
}

// Catches a misspelt name, which would otherwise give an empty call list and let a test that
// expects no calls pass. The failure is not fatal: the test goes on but is marked as failed.
void CheckMethod(const std::string& method) {
    if (!FakeHost::KnowsMethod(method)) ADD_FAILURE() << "the fake host has no method \"" << method << "\"";
}

}  // namespace

bool FakeHost::KnowsMethod(const std::string& method) { return KnownMethods().count(method) != 0; }

void FakeHost::SetResult(const std::string& method, HRESULT hr) {
    CheckMethod(method);
    // Replaces an earlier result for the method and holds for later calls, not just for the next
    // one.
    m_results[method] = hr;
}

void FakeHost::SetMissing(const std::string& itf) {
    // The names that the QueryInterface methods here ask about. Another name would have no effect,
    // so it is reported as a failure.
    static const std::set<std::string> kInterfaces = {"IHostView",         "IHostViewport",          "IHostListenerList",
                                                      "IHostOverlay",      "IHostPerspectiveCamera", "IHostOrthoCamera"};
    if (!kInterfaces.count(itf)) ADD_FAILURE() << "the fake host cannot leave out \"" << itf << "\"";
    m_missing.insert(itf);
}

// Gives copies in the order of the calls, so the list stays valid when the log grows or is
// cleared.
std::vector<Call> FakeHost::Calls(const std::string& method) const {
    CheckMethod(method);
    std::vector<Call> r;
    for (const Call& c : m_calls)
        if (c.method == method) r.push_back(c);
    return r;
}

// An empty set means no filter. With names given, the order among the calls kept is still the
// order in which they were made.
std::vector<std::string> FakeHost::Sequence(const std::set<std::string>& only) const {
    for (const std::string& method : only) CheckMethod(method);
    std::vector<std::string> r;
    for (const Call& c : m_calls)
        if (only.empty() || only.count(c.method)) r.push_back(c.method);
    return r;
}

// Counts references handed out and not yet given back; the first reference of each object the host
// owns is not in it.
LONG FakeHost::LiveReferences() const { return m_liveRefs; }

int FakeHost::LiveSnapshots() const { return static_cast<int>(m_pImpl->snapshots.size()); }

// The pointer leads into the snapshot itself, so it is good only while that snapshot is
// referenced. An unknown or already released id gives null.
const CameraPose* FakeHost::SnapshotPose(int id) const {
    auto it = m_pImpl->snapshots.find(id);
    return it == m_pImpl->snapshots.end() ? nullptr : &it->second->m_pose;
}

// Checks the name too, so the list in KnownMethods cannot fall behind the methods that log.
void FakeHost::Log(const std::string& method, std::vector<double> args) {
    CheckMethod(method);
    m_calls.push_back({method, std::move(args)});
}

// Without a result set for the method, the caller's hrDefault applies.
HRESULT FakeHost::Result(const std::string& method, HRESULT hrDefault) const {
    auto it = m_results.find(method);
    return it == m_results.end() ? hrDefault : it->second;
}

// Either the fixed number or the length from eye to target, depending on distanceFromPose. With
// the eye at (3,4,0) and the target at the origin it is sqrt(9 + 16) = 5.
float FakeHost::Distance() const {
    if (!distanceFromPose) return fixedDistance;
    double s = 0;
    for (int i = 0; i < 3; ++i) {
        // Subtracts and sums in double, so rounding to float happens once, at the end.
        double d = static_cast<double>(pose.target[i]) - pose.eye[i];
        s += d * d;
    }
    return static_cast<float>(std::sqrt(s));
}

}  // namespace fake
