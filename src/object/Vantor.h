// CVantor: the navigation object. One class whose methods are spread over the
// subsystem folders (src/geometry, src/motion, ...) by what they do.
#pragma once

#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "animation/BookmarkController.h"
#include "animation/GestureHistoryController.h"
#include "animation/HomeView.h"
#include "animation/TransitionController.h"
#include "animation/ViewHistory.h"
#include "frame/Clock.h"
#include "frame/CrosshairController.h"
#include "frame/FrameSampler.h"
#include "frame/PivotIndicator.h"
#include "frame/TimerController.h"
#include "geometry/Vec3.h"
#include "geometry/ViewExtents.h"
#include "motion/GestureController.h"
#include "motion/MotionState.h"
#include "motion/PanController.h"
#include "motion/RubberBandController.h"
#include "motion/OrbitController.h"
#include "motion/OrbitPointController.h"
#include "motion/StandardPoseController.h"
#include "motion/TurntableController.h"
#include "motion/WalkController.h"
#include "motion/ZoomController.h"
#include "object/CameraFrame.h"
#include "object/Instances.h"
#include "object/VantorArray.h"
#include "record/RecordController.h"
#include "terrain/TerrainController.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

class CHostCameraStateAccess;

// Propagates a failure to the caller.
#define VANTOR_RETURN_IF_FAILED(expr)        \
    do {                                     \
        const HRESULT hr_ = (expr);          \
        if (FAILED(hr_)) return hr_;         \
    } while (0)

// Refuses non-finite numbers before anything reaches the host or a setting.
inline bool AllFinite() { return true; }
template <class... R>
inline bool AllFinite(float f, R... rest) {
    return std::isfinite(f) && AllFinite(rest...);
}
#define VANTOR_REQUIRE_FINITE(...)                      \
    do {                                                \
        if (!AllFinite(__VA_ARGS__)) return E_INVALIDARG; \
    } while (0)

class CVantor final : public INavUtils,
                      public INavTerrain,
                      public INavCollision,
                      public IHostFrameListener,
                      public IVantor2,
                      public IVantor3,
                      public IVantor4,
                      public IVantor5 {
public:
    // pUnkOuter: the controlling unknown when aggregated, else null.
    explicit CVantor(IUnknown* pUnkOuter) noexcept;
    CVantor(const CVantor&) = delete;
    CVantor& operator=(const CVantor&) = delete;

    // Construction step: joins the process-wide instance list; E_OUTOFMEMORY when
    // the list cannot grow (the object must then be destroyed, not handed out).
    HRESULT FinalConstruct() noexcept;
    // The non-delegating unknown (identity of an aggregated object).
    IUnknown* GetInnerUnknown() noexcept { return &m_inner; }
    // The controlling unknown: the outer object when aggregated, else the inner one.
    IUnknown* GetControllingUnknown() noexcept { return m_pUnkOuter; }

    // IUnknown: delegates to the controlling unknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- IVantor -------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE ViewAll() override;
    HRESULT STDMETHODCALLTYPE AlignView(INT iAxis) override;
    HRESULT STDMETHODCALLTYPE InterpolateCameraSetup() override;
    HRESULT STDMETHODCALLTYPE InterpolateCamera() override;
    HRESULT STDMETHODCALLTYPE SetInterpolateCameraTime(float fTime) override;
    HRESULT STDMETHODCALLTYPE GetInterpolateCameraTime(float* pTime) override;
    HRESULT STDMETHODCALLTYPE SetInterpolateCameraEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetInterpolateCameraEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE ZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override;
    HRESULT STDMETHODCALLTYPE ZoomWindowExt(float fTop, float fLeft, float fBottom, float fRight, INT iAtType) override;
    HRESULT STDMETHODCALLTYPE SetView3DObjectInterface(IUnknown* pIView3DObjects) override;
    HRESULT STDMETHODCALLTYPE GetView3DObjectInterface(IUnknown** ppIView3DObjects) override;
    HRESULT STDMETHODCALLTYPE Seek(LONG x, LONG y, float fZoomPercent, LONG bAlignNormal, float* pWorldPoint) override;
    HRESULT STDMETHODCALLTYPE Examine(float fX, float fY, float fZ) override;
    HRESULT STDMETHODCALLTYPE Navigate(float fZoom, float fYaw) override;
    HRESULT STDMETHODCALLTYPE Zoom(float fZoom) override;
    HRESULT STDMETHODCALLTYPE Pan(float fX, float fY) override;
    HRESULT STDMETHODCALLTYPE Pitch(float fX) override;
    HRESULT STDMETHODCALLTYPE RotateViewpoint(float fX, float fY, float fZ) override;
    HRESULT STDMETHODCALLTYPE SetAccelEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetAccelEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetAccelMultiplier(float fMult) override;
    HRESULT STDMETHODCALLTYPE GetAccelMultiplier(float* pMult) override;
    HRESULT STDMETHODCALLTYPE SetNavYawEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetNavYawEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetCollisionMinDistance(float fMinDist) override;
    HRESULT STDMETHODCALLTYPE GetCollisionMinDistance(float* pMinDist) override;
    HRESULT STDMETHODCALLTYPE SetCollisionCheckBackwardsEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetCollisionCheckBackwardsEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetCollisionDetectionEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetCollisionDetectionEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE Level(INT iUpAxis, LONG bUndoPitch, LONG bUndoRoll) override;
    HRESULT STDMETHODCALLTYPE SelectOrbitPoint(LONG x, LONG y, float* pV) override;
    HRESULT STDMETHODCALLTYPE ZoomArea(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY, LONG iNewX, LONG iNewY) override;
    HRESULT STDMETHODCALLTYPE ZoomAreaErase(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY) override;
    HRESULT STDMETHODCALLTYPE SetCrosshairsEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetCrosshairsEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetCrosshairColor(DWORD dwColorRef) override;
    HRESULT STDMETHODCALLTYPE GetCrosshairColor(DWORD* pColorRef) override;
    HRESULT STDMETHODCALLTYPE SetCrosshairLineWidth(INT iLineWidth) override;
    HRESULT STDMETHODCALLTYPE GetCrosshairLineWidth(INT* pLineWidth) override;
    HRESULT STDMETHODCALLTYPE SetCrosshairPos(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE SetSeekOrbitPointEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetSeekOrbitPointEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetCenterRotatePointEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetCenterRotatePointEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetRotatePoint(LONG bUseAutoRotatePoint) override;
    HRESULT STDMETHODCALLTYPE SetInitialRotatePoint() override;
    HRESULT STDMETHODCALLTYPE ForceFramerateSampleEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE Draw(LONG bFinal, LONG bImmediate, LONG bNotifyDMSinks) override;
    HRESULT STDMETHODCALLTYPE Fly(float fZTrans, float fYaw, float fPitch, float fRoll) override;
    HRESULT STDMETHODCALLTYPE SetFramerateSampleSize(INT iSampleSize) override;
    HRESULT STDMETHODCALLTYPE GetFramerateSampleSize(INT* pSampleSize) override;
    HRESULT STDMETHODCALLTYPE UndoRoll(INT iUpAxis) override;
    HRESULT STDMETHODCALLTYPE GetAutoOrbitPoint(float* pV) override;
    HRESULT STDMETHODCALLTYPE Twist(float fZAngle) override;
    HRESULT STDMETHODCALLTYPE MotionStarting() override;

    // ---- IVantor2 ------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE SetTranslationPercentage(float percent) override;
    HRESULT STDMETHODCALLTYPE GetTranslationPercentage(float* pPercent) override;
    HRESULT STDMETHODCALLTYPE SetRotationPercentage(float percent) override;
    HRESULT STDMETHODCALLTYPE GetRotationPercentage(float* pPercent) override;
    HRESULT STDMETHODCALLTYPE SetEnableTransformationLimit(LONG bEnable) override;
    HRESULT STDMETHODCALLTYPE GetEnableTransformationLimit(LONG* pEnabled) override;

    // ---- IVantor3 ------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE Explore(float fZoom, float fYaw) override;
    HRESULT STDMETHODCALLTYPE Slide(float fX, float fY) override;
    HRESULT STDMETHODCALLTYPE SetSequenceView() override;
    HRESULT STDMETHODCALLTYPE NumSequenceViews(INT* nSeqViews) override;
    HRESULT STDMETHODCALLTYPE SequenceView(INT* seqView) override;
    HRESULT STDMETHODCALLTYPE PreviousView() override;
    HRESULT STDMETHODCALLTYPE NextView() override;

    // ---- IVantor4 ------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE ZoomToPixel(LONG x, LONG y, float fFactor) override;
    HRESULT STDMETHODCALLTYPE Dolly(float fFactor) override;
    HRESULT STDMETHODCALLTYPE SetOrbitStyle(INT iStyle) override;
    HRESULT STDMETHODCALLTYPE GetOrbitStyle(INT* pStyle) override;
    HRESULT STDMETHODCALLTYPE Orbit(float fX, float fY) override;
    HRESULT STDMETHODCALLTYPE SetElevationLimits(float fMinDegrees, float fMaxDegrees) override;
    HRESULT STDMETHODCALLTYPE GetElevationLimits(float* pMinDegrees, float* pMaxDegrees) override;
    HRESULT STDMETHODCALLTYPE SetOrbitUpAxis(INT iUpAxis) override;
    HRESULT STDMETHODCALLTYPE GetOrbitUpAxis(INT* pUpAxis) override;
    HRESULT STDMETHODCALLTYPE BeginGesture() override;
    HRESULT STDMETHODCALLTYPE EndGesture() override;
    HRESULT STDMETHODCALLTYPE SetInertiaEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetInertiaEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetInertiaHalfLife(float fSeconds) override;
    HRESULT STDMETHODCALLTYPE GetInertiaHalfLife(float* pSeconds) override;
    HRESULT STDMETHODCALLTYPE SetAutoRotateSpeed(float fDegreesPerSecond) override;
    HRESULT STDMETHODCALLTYPE GetAutoRotateSpeed(float* pDegreesPerSecond) override;
    HRESULT STDMETHODCALLTYPE StopMotion() override;
    HRESULT STDMETHODCALLTYPE SetHomeView() override;
    HRESULT STDMETHODCALLTYPE ResetHomeView() override;
    HRESULT STDMETHODCALLTYPE GoHome() override;
    HRESULT STDMETHODCALLTYPE SetPivotIndicatorEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetPivotIndicatorEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetPivotIndicatorColor(DWORD dwColorRef) override;
    HRESULT STDMETHODCALLTYPE GetPivotIndicatorColor(DWORD* pColorRef) override;
    HRESULT STDMETHODCALLTYPE SetPivotIndicatorSize(float fPixels) override;
    HRESULT STDMETHODCALLTYPE GetPivotIndicatorSize(float* pPixels) override;
    HRESULT STDMETHODCALLTYPE GetBookmark(LONG cchBuffer, char* pszBookmark, LONG* pcchRequired) override;
    HRESULT STDMETHODCALLTYPE GoToBookmark(const char* pszBookmark, LONG bAnimate) override;
    HRESULT STDMETHODCALLTYPE SetGestureHistoryEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetGestureHistoryEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE SetTransitionAvoidanceEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetTransitionAvoidanceEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE StartRecording(const char* pszPath) override;
    HRESULT STDMETHODCALLTYPE StopRecording() override;

    // ---- IVantor5 ------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE SetClockMode(INT iMode) override;
    HRESULT STDMETHODCALLTYPE GetClockMode(INT* piMode) override;
    HRESULT STDMETHODCALLTYPE Advance(double dSeconds) override;
    HRESULT STDMETHODCALLTYPE IsAnimating(LONG* pbAnimating) override;

    // ---- INavUtils -----------------------------------------------------------
    HRESULT STDMETHODCALLTYPE VectorSubtract(float* pV1, float* pV2, float* pOut) override;
    HRESULT STDMETHODCALLTYPE VectorDistance(float* pV1, float* pV2, float* pDist) override;
    HRESULT STDMETHODCALLTYPE VectorMagnitude(float* pV1, float* pMag) override;
    HRESULT STDMETHODCALLTYPE Pick3DPoint(LONG x, LONG y, float* pWorldPoint) override;
    HRESULT STDMETHODCALLTYPE VectorInit(float* pV1) override;
    HRESULT STDMETHODCALLTYPE GetBBoxData(float* pCenter, float* pRadius) override;
    HRESULT STDMETHODCALLTYPE RegisterInterestInTimer(INavTimerSink* pINavTimerSink) override;
    HRESULT STDMETHODCALLTYPE UnregisterInterestInTimer(INavTimerSink* pINavTimerSink) override;
    HRESULT STDMETHODCALLTYPE RotateVectorAboutViewMatrix(float* pVIn, float* pVOut) override;
    HRESULT STDMETHODCALLTYPE RayIntersect(LONG x, LONG y, float* pRay, float* pWorldPoint, float* pNormal, float* pDist) override;
    HRESULT STDMETHODCALLTYPE VectorNormalize(float* pVIn, float* pVOut) override;
    HRESULT STDMETHODCALLTYPE GetMeasurementUnits(INT* pUnits) override;
    HRESULT STDMETHODCALLTYPE GetScreenExtents(float* pVExt) override;
    HRESULT STDMETHODCALLTYPE GetCurrentUpAxis(INT* pUpAxis) override;
    HRESULT STDMETHODCALLTYPE GetCursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, float* pAngle) override;

    // ---- INavTerrain / INavCollision (Update has the same name in both) -------
    HRESULT STDMETHODCALLTYPE SetAboveHeight(float fHeight) override;
    HRESULT STDMETHODCALLTYPE GetAboveHeight(float* pHeight) override;
    HRESULT STDMETHODCALLTYPE SetFollowNormalEnabled(LONG bEnabled) override;
    HRESULT STDMETHODCALLTYPE GetFollowNormalEnabled(LONG* pEnabled) override;
    HRESULT STDMETHODCALLTYPE Update(LONG x, LONG y, float* pHeightAdjust) override;
    HRESULT STDMETHODCALLTYPE Update(LONG x, LONG y, LONG* pCollision, float* pDistance) override;
    HRESULT STDMETHODCALLTYPE SetMinimumDistance(float fMinDist) override;
    HRESULT STDMETHODCALLTYPE GetMinimumDistance(float* pMinDistance) override;
    HRESULT STDMETHODCALLTYPE SetDirection(INT iDir) override;
    HRESULT STDMETHODCALLTYPE GetDirection(INT* pDir) override;

    // ---- IHostFrameListener --------------------------------------------------
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD a, DWORD b) override;
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD a, DWORD b) override;

private:
    // ---- internal operations shared by several subsystems ---------------------
    // The orthographic follow-up of a step (motion/OrthoFollow.h) on the bound camera.
    void AdjustOrthoHeight(float fStep, BOOL bUseCameraDistance);
    // The view's camera and a new snapshot of its state; E_FAIL when either cannot be had.
    // With ppState, the camera's state object is kept there (for a caller that holds it
    // until its snapshots are released).
    HRESULT SnapshotCamera(ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot, ComPtr<IHostCameraState>* ppState = nullptr);
    // The camera-state access lent to the transitions, the history, home and bookmarks (object/AnimationFront.cpp).
    CHostCameraStateAccess StateAccess();
    // PreviousView (lStep -1) and NextView (lStep +1).
    HRESULT StepSequenceView(LONG lStep);
    // Starts and stops listening to the view's frames; the timer service's
    // listening flag follows (set even when the host refuses the listener).
    void StartFrameListening();
    void StopFrameListening();
    HRESULT RegisterFrameListener();
    HRESULT UnregisterFrameListener();
    void OnNavTimer();
    // One tick of the timer service: the motion factors from the mean frame time,
    // then every client's NavTimer.
    void RunTimerService();
    static void CALLBACK NavTimerProc(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
    // The object whose timer has the id idEvent, held in pKeepAlive; null for none.
    static CVantor* FindTimerOwner(UINT_PTR idEvent, ComPtr<IUnknown>& pKeepAlive);
    // Gestures: the turntable step (degrees of yaw about the up axis and of
    // elevation), the timer-driven motions and the drag's samples.
    HRESULT TurntableStep(double dYaw, double dPitch);
    // Stops inertia and auto-rotate: any other input, Seek, a transition, a binding change.
    void StopGestureMotion();
    // A motion of a bracketed drag, for its velocity at the release.
    void RecordGestureMotion(inertia::Kind kind, double a0, double a1, double a2) {
        if (m_gesture.GestureOpen()) m_gesture.AddDragSample(m_clock.NowMs(), kind, a0, a1, a2);
    }
    void OnBindingChanged();
    void StartMotionTimer();
    void StopMotionTimerIfIdle();
    void OnGestureTick();
    // Inertia and auto-rotate moved on by dSeconds.
    void StepGestureMotion(double dSeconds);
    // The redraw and the timer after a step of the gestures' motion.
    void FinishGestureStep(CGestureController::StepResult result);
    void DeleteCrosshair();

    // ---- pivot indicator, gesture history, transition avoidance, recorder ------
    // Shows the pivot indicator at a world point (a motion turns or zooms about it);
    // nothing while the indicator is off.
    void NotePivot(const Vec3& vPivot) {
        if (m_pivot.Enabled()) ShowPivotIndicator(vPivot);
    }
    // The same at the camera's target (an orbit about it).
    void NotePivotAtTarget() {
        if (m_pivot.Enabled()) ShowPivotIndicatorAtTarget();
    }
    void ShowPivotIndicator(const Vec3& vPivot);
    void ShowPivotIndicatorAtTarget();
    void HidePivotIndicator();
    void DeletePivotIndicator();
    void OnPivotTimer();
    // Hides the indicator once the fade delay has passed since the last motion shown.
    void FadePivotIndicatorIfIdle();
    static void CALLBACK PivotTimerProc(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
    // A gesture's bracket: at the outermost end the view is recorded once if it changed.
    void GestureHistoryBegin();
    void GestureHistoryEnd();
    void StopRecordingAtRelease();

    // ---- the frame clock ------------------------------------------------------------
    // The running transition jumps to its end pose and ends (object/AnimationFront.cpp).
    void EndTransition();
    // The start pose of a transition that has just been started.
    void ShowTransitionStart();
    void StepTransition(double dMs);
    // The part of an Advance frame after the clock and the frame sample, when something moves.
    [[gnu::noinline]] HRESULT AdvanceMoving(double dSeconds);
    // The timers of the pump clock, stopped for the frame clock and set again for the pump.
    void StopClockTimers();
    void StartClockTimers();

    // ---- state, one struct per subsystem ----------------------------------------
    // The host references and the motions' settings come first: the walk with
    // collision detection measured a third slower with them after the other state.
    ComPtr<IHostView> m_pHostView;
    ComPtr<IHostCamera> m_pHostCamera;
    ComPtr<IHostViewport> m_pHostViewport;
    CMotionScales m_scales;
    CCollisionController m_collision;
    CWalkController m_walk;
    CTerrainController m_terrain;
    // The scene diagonal (world units) of the zoom and walk motions; negative: not fetched yet.
    float m_fBBoxRadius = -1.0f;
    CZoomController m_zoom;
    CPanController m_pan;
    CTimerController m_timer{&CVantor::NavTimerProc};
    CComponentClock m_clock;
    CTransitionController m_transition;
    CFrameSampler m_frames;
    CViewHistory m_history;
    COrbitPointController m_orbitPoint;
    CRubberBandController m_rubberBand;
    CCrosshairController m_crosshair;

    // ---- pivot indicator, gesture history, transition avoidance, recorder ------
    CPivotIndicator m_pivot{&CVantor::PivotTimerProc};
    CGestureHistoryController m_gestureHistory;
    // The running recording, if any (StartRecording).
    CRecordController m_recorder;
    int m_iRecordDepth = 0;  // input methods running (see CInputCall)

    // ---- viewer gestures and the home view ---------------------------------------
    CGestureController m_gesture;
    CTurntableController m_turntable;
    CHomeView m_home;
    // The trackball orbit and the standard poses (they keep nothing between calls).
    COrbitController m_orbitTurns;
    CStandardPoseController m_poses;

    ~CVantor();
    // Final release steps, in order: timers, instance list, transition, recording, crosshair, samples, host references.
    void FinalRelease() noexcept;
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) noexcept;
    ULONG InternalAddRef() noexcept;
    ULONG InternalRelease() noexcept;

    friend class CGestureHistoryScope;
    friend class CHostGestureHistoryAccess;
    friend class CHostGestureMotionAccess;
    friend class CInputCall;

    // The non-delegating unknown.
    struct CInnerUnknown final : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        explicit CInnerUnknown(CVantor* pOwner) noexcept : m_pOwner(pOwner) {}
        CVantor* Owner() noexcept { return m_pOwner; }
        CVantor* const m_pOwner;
    };

    CInnerUnknown m_inner;
    IUnknown* m_pUnkOuter;  // not owned: the outer object, or &m_inner
    ULONG m_cRef = 0;
};

// Counts the input methods running on the object, so that only the outermost
// call is recorded: one that another method makes (ZoomWindow's ZoomWindowExt,
// an animation's setup) is made again by its caller when the log is replayed.
// The outermost call also keeps the frame clock's transition rule: input that
// moves or reads the camera first ends a running transition at its end pose, and
// a transition the call started shows its start pose once the call returns.
class CInputCall {
public:
    CInputCall(CVantor& v, RecordMethod eMethod) noexcept : m_v(v) {
        if (++m_v.m_iRecordDepth == 1 && m_v.m_transition.Running() && InputEndsTransition(eMethod)) m_v.EndTransition();
    }
    ~CInputCall() {
        if (--m_v.m_iRecordDepth == 0 && m_v.m_transition.StartPending()) m_v.ShowTransitionStart();
    }
    CInputCall(const CInputCall&) = delete;
    CInputCall& operator=(const CInputCall&) = delete;

private:
    CVantor& m_v;
};

template <class... A>
constexpr RecordMethod RecordMethodOf(RecordMethod eMethod, const A&...) noexcept {
    return eMethod;
}

// The recorder's hook, first in every input method: VANTOR_RECORD(kRec_IVantor_Zoom, fZoom)
// (the method's id from record/RecordLog.h, then its arguments; pointers in the
// wrappers of record/Recorder.h: RecOut, RecVec, ...).
#define VANTOR_RECORD(...)                                                   \
    const CInputCall vantorInputCall_(*this, RecordMethodOf(__VA_ARGS__));   \
    if (m_recorder.Recording() && m_iRecordDepth == 1) m_recorder.Record(__VA_ARGS__)
// A tick of one of the object's timers, outside any input method.
#define VANTOR_RECORD_TIMER() \
    if (m_recorder.Recording() && m_iRecordDepth == 0) m_recorder.Record(kRec_Vantor_Timer)

// One gesture for the view history for the length of a method (Seek, ViewAll, ...).
class CGestureHistoryScope {
public:
    explicit CGestureHistoryScope(CVantor& v) : m_v(v) { m_v.GestureHistoryBegin(); }
    ~CGestureHistoryScope() { m_v.GestureHistoryEnd(); }
    CGestureHistoryScope(const CGestureHistoryScope&) = delete;
    CGestureHistoryScope& operator=(const CGestureHistoryScope&) = delete;

private:
    CVantor& m_v;
};
