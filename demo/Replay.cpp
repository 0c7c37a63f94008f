/*
 * Parses the text of a log into a list of calls and replays them by switching on each call's
 * method number. Load builds the list and Play walks it, so Load comes first; an empty list plays
 * as a success with no calls made. Before each call Play moves the platform's manual clock
 * forward, and for a tick entry it dispatches the thread's messages so that due timers can run.
 * The results of the replayed calls are dropped.
 */
#include "Replay.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/vantor_platform.h"
#include "record/RecordLog.h"
#include "vantor/ComPtr.h"

using vantor::ComPtr;

namespace replay {

namespace {

// One parsed line. The string is held here by value because the parser leaves strings in a buffer
// that the next line reuses; nLine lets Play name the line it stopped at.
struct Entry {
    RecordCall call;
    size_t nLine = 0;
    std::string strArg;  // the string argument's bytes, when there is one
};

// A timer client that does nothing: what the recorded client did is in the log.
class CQuietSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // Both interfaces are answered with the same pointer, and the reference added here is the
        // caller's to release.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INavTimerSink)) {
            *ppv = static_cast<INavTimerSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer, not an atomic one, so a sink has to stay on one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG c = --m_cRef;
        // The object frees itself, so it must be created with new.
        if (c == 0) delete this;
        return c;
    }
    HRESULT STDMETHODCALLTYPE NavTimer(float) override { return S_OK; }

private:
    // Starts at one for the creator; Play hands that reference to a ComPtr through Adopt.
    ULONG m_cRef = 1;
};

// PeekMessage does not wait, so this returns as soon as the queue is empty. The null window takes
// messages for every window of the thread as well as those posted to the thread itself.
void PumpMessages() {
    MSG msg;
    // Bounded: a timer that fires on every pump must not hold the player.
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
}

}  // namespace

struct CReplayLog::Impl {
    std::vector<Entry> entries;
};

CReplayLog::CReplayLog() : m_p(new Impl) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
CReplayLog::~CReplayLog() = default;

// Zero before the first successful load and after a failed one.
size_t CReplayLog::Count() const { return m_p->entries.size(); }

bool CReplayLog::Load(const std::string& strText, std::string* pError) {
    // The old list goes first and the new one is built in a local vector, so any early return
    // leaves the log empty rather than half filled.
    m_p->entries.clear();
    std::vector<Entry> entries;
    // One buffer serves the strings of all lines, which is why each string is copied out below
    // before the next line is parsed.
    std::vector<char> storage(kRecordMaxString * 2);
    size_t nLine = 0;
    size_t at = 0;
    // Returns false so that a caller can report and leave in one statement; a null pError just
    // drops the message.
    auto fail = [&](size_t n, const std::string& why) {
        if (pError) *pError = "line " + std::to_string(n) + ": " + why;
        return false;
    };
    // Needed as its own check: the loop would not run for empty text and the load would succeed
    // without a header.
    if (strText.empty()) return fail(1, "empty log (expected \"" + std::string(kRecordHeader) + "\")");
    while (at < strText.size()) {
        ++nLine;
        const size_t end = strText.find('\n', at);
        if (end == std::string::npos) return fail(nLine, "no line end (the log is cut short)");
        const char* p = strText.data() + at;
        const size_t n = end - at;
        // Moves on before the line is examined, so that the continue after the header cannot read
        // the same line again.
        at = end + 1;
        if (nLine == 1) {
            // The length is compared first, which keeps memcmp within the line. The match is
            // exact: a log saved with CR LF line ends fails here, as the CR counts as part of the
            // line.
            if (n != std::strlen(kRecordHeader) || std::memcmp(p, kRecordHeader, n) != 0)
                return fail(1, "not an input log of this version (expected \"" + std::string(kRecordHeader) + "\")");
            continue;
        }
        Entry e;
        e.nLine = nLine;
        const char* pszError = nullptr;
        if (!ParseRecordLine(p, n, &e.call, storage.data(), storage.size(), &pszError)) return fail(nLine, pszError);
        // Moves the string argument into the entry and clears the pointer, which would dangle once
        // storage is reused or freed. There is one slot, so a method with two strings would keep
        // the last of them.
        for (int i = 0; i < e.call.nArgs; ++i) {
            RecordArg& a = e.call.aArgs[i];
            if (a.pString) {
                e.strArg.assign(a.pString, a.nString);
                a.pString = nullptr;
            }
        }
        entries.push_back(std::move(e));
    }
    m_p->entries = std::move(entries);
    return true;
}

bool CReplayLog::LoadFile(const std::string& strPath, std::string* pError) {
    // Binary mode passes the bytes to Load unchanged, without translating line ends.
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        if (pError) *pError = "cannot open " + strPath;
        // Leaves the log empty when the file cannot be opened, as a failed Load does.
        m_p->entries.clear();
        return false;
    }
    std::ostringstream text;
    // An empty file inserts nothing, so Load receives empty text and refuses it.
    text << in.rdbuf();
    return Load(text.str(), pError);
}

// For each entry the order is clock, interface check, argument buffers, call, callback. A missing
// interface ends the replay at that entry, with the earlier calls already made. The manual clock
// is still on when this returns; the caller switches it off.
bool CReplayLog::Play(IUnknown* pObject, IUnknown* pView, HWND hWnd, std::string* pError,
                      const std::function<void(size_t iCall)>& onCall) {
    if (!pObject) {
        if (pError) *pError = "no object";
        return false;
    }
    ComPtr<IUnknown> pUnknown(pObject);
    // The results of the queries below are ignored on purpose: a missing interface matters only
    // when a line needs it, so an object with fewer interfaces can still play a log that does not
    // use them.
    ComPtr<IVantor2> v2;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<INavUtils> utils;
    ComPtr<INavTerrain> terrain;
    ComPtr<INavCollision> collision;
    (void)pUnknown.As(v2);
    (void)pUnknown.As(v3);
    (void)pUnknown.As(v4);
    (void)pUnknown.As(utils);
    (void)pUnknown.As(terrain);
    (void)pUnknown.As(collision);
    // Keeps the sinks alive until Play returns, whatever the component does with its own
    // references.
    std::vector<ComPtr<INavTimerSink>> sinks;
    auto sink = [&](int32_t n) -> INavTimerSink* {
        if (n <= 0) return nullptr;
        // Sinks are numbered from 1 and created on demand. Asking for 3 first creates three and
        // returns the last; a later 3 returns the same pointer, so an unregister matches its
        // register. Zero or less stands for a null pointer.
        while (sinks.size() < static_cast<size_t>(n)) {
            sinks.push_back(ComPtr<INavTimerSink>::Adopt(new CQuietSink));
        }
        return sinks[static_cast<size_t>(n - 1)].Get();
    };

    // The clock starts at the first call's time, so the first step is zero. The test guards
    // front(), which is undefined on an empty vector.
    if (!m_p->entries.empty()) PlatformSetManualClock(TRUE, m_p->entries.front().call.uClock);
    for (size_t k = 0; k < m_p->entries.size(); ++k) {
        const Entry& e = m_p->entries[k];
        const RecordArg* a = e.call.aArgs;
        // Forward to the call's time; never back (a transition's frames may already be past it).
        const DWORD dwStep = static_cast<DWORD>(e.call.uClock - GetTickCount());
        // The unsigned difference tells forward from back, even across the 32-bit wrap. From 1000
        // to 1040 is 40 and the clock advances; from 1000 to 990 is 0xFFFFFFF6, in the upper half,
        // and it stays put.
        if (dwStep < 0x80000000u) PlatformAdvanceClock(dwStep);
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(e.call.iMethod);
        const std::string strInterface = pInfo->pszInterface;
        // This check is what allows the switch to use the pointers without testing them. IVantor's
        // methods are called through v2 and so need it, while "Vantor" entries are timer ticks and
        // need no interface.
        const bool bHave = strInterface == "Vantor" || (strInterface == "IVantor" && v2) || (strInterface == "IVantor2" && v2) ||
                           (strInterface == "IVantor3" && v3) || (strInterface == "IVantor4" && v4) ||
                           (strInterface == "INavUtils" && utils) || (strInterface == "INavTerrain" && terrain) ||
                           (strInterface == "INavCollision" && collision);
        if (!bHave) {
            if (pError) *pError = "line " + std::to_string(e.nLine) + ": the object has no " + strInterface;
            return false;
        }
        // Fresh zeroed buffers for each call; what the component writes into them is discarded.
        float afOut[3][3] = {};
        LONG lOut = 0;
        // Gives null where the log had null, otherwise a row chosen by argument index modulo 3.
        // RayIntersect's outputs 3, 4 and 5 get rows 0, 1 and 2; two outputs of one call must not
        // share a remainder.
        auto out = [&](int i) { return a[i].bPresent ? afOut[i % 3] : nullptr; };
        // The string is passed only when the method's first argument is of string type and was
        // present, so a recorded null stays null instead of becoming an empty string.
        const char* pszArg = a[0].bPresent && e.call.nArgs > 0 && pInfo->pszArgs[0] == 's' ? e.strArg.c_str() : nullptr;
        switch (e.call.iMethod) {
            case kRec_IVantor_ViewAll: v2->ViewAll(); break;
            case kRec_IVantor_AlignView: v2->AlignView(a[0].iValue); break;
            case kRec_IVantor_InterpolateCameraSetup: v2->InterpolateCameraSetup(); break;
            case kRec_IVantor_InterpolateCamera: v2->InterpolateCamera(); break;
            case kRec_IVantor_SetInterpolateCameraTime: v2->SetInterpolateCameraTime(a[0].fValue); break;
            case kRec_IVantor_SetInterpolateCameraEnabled: v2->SetInterpolateCameraEnabled(a[0].iValue); break;
            case kRec_IVantor_ZoomWindow: v2->ZoomWindow(a[0].fValue, a[1].fValue, a[2].fValue, a[3].fValue); break;
            case kRec_IVantor_ZoomWindowExt: v2->ZoomWindowExt(a[0].fValue, a[1].fValue, a[2].fValue, a[3].fValue, a[4].iValue); break;
            // The log tells just whether a view was passed, so the caller's own view stands in for
            // it and a recorded null is replayed as null. The window in ZoomArea and ZoomAreaErase
            // is treated the same way.
            case kRec_IVantor_SetView3DObjectInterface: v2->SetView3DObjectInterface(a[0].bPresent ? pView : nullptr); break;
            case kRec_IVantor_Seek: v2->Seek(a[0].iValue, a[1].iValue, a[2].fValue, a[3].iValue, out(4)); break;
            case kRec_IVantor_Examine: v2->Examine(a[0].fValue, a[1].fValue, a[2].fValue); break;
            case kRec_IVantor_Navigate: v2->Navigate(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor_Zoom: v2->Zoom(a[0].fValue); break;
            case kRec_IVantor_Pan: v2->Pan(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor_Pitch: v2->Pitch(a[0].fValue); break;
            case kRec_IVantor_RotateViewpoint: v2->RotateViewpoint(a[0].fValue, a[1].fValue, a[2].fValue); break;
            case kRec_IVantor_SetAccelEnabled: v2->SetAccelEnabled(a[0].iValue); break;
            case kRec_IVantor_SetAccelMultiplier: v2->SetAccelMultiplier(a[0].fValue); break;
            case kRec_IVantor_SetNavYawEnabled: v2->SetNavYawEnabled(a[0].iValue); break;
            case kRec_IVantor_SetCollisionMinDistance: v2->SetCollisionMinDistance(a[0].fValue); break;
            case kRec_IVantor_SetCollisionCheckBackwardsEnabled: v2->SetCollisionCheckBackwardsEnabled(a[0].iValue); break;
            case kRec_IVantor_SetCollisionDetectionEnabled: v2->SetCollisionDetectionEnabled(a[0].iValue); break;
            case kRec_IVantor_Level: v2->Level(a[0].iValue, a[1].iValue, a[2].iValue); break;
            case kRec_IVantor_SelectOrbitPoint: v2->SelectOrbitPoint(a[0].iValue, a[1].iValue, out(2)); break;
            case kRec_IVantor_ZoomArea:
                v2->ZoomArea(a[0].bPresent ? hWnd : nullptr, a[1].iValue, a[2].iValue, a[3].iValue, a[4].iValue, a[5].iValue, a[6].iValue);
                break;
            case kRec_IVantor_ZoomAreaErase:
                v2->ZoomAreaErase(a[0].bPresent ? hWnd : nullptr, a[1].iValue, a[2].iValue, a[3].iValue, a[4].iValue);
                break;
            case kRec_IVantor_SetCrosshairsEnabled: v2->SetCrosshairsEnabled(a[0].iValue); break;
            case kRec_IVantor_SetCrosshairColor: v2->SetCrosshairColor(a[0].uValue); break;
            case kRec_IVantor_SetCrosshairLineWidth: v2->SetCrosshairLineWidth(a[0].iValue); break;
            case kRec_IVantor_SetCrosshairPos: v2->SetCrosshairPos(a[0].iValue, a[1].iValue); break;
            case kRec_IVantor_SetSeekOrbitPointEnabled: v2->SetSeekOrbitPointEnabled(a[0].iValue); break;
            case kRec_IVantor_SetCenterRotatePointEnabled: v2->SetCenterRotatePointEnabled(a[0].iValue); break;
            case kRec_IVantor_SetRotatePoint: v2->SetRotatePoint(a[0].iValue); break;
            case kRec_IVantor_SetInitialRotatePoint: v2->SetInitialRotatePoint(); break;
            case kRec_IVantor_ForceFramerateSampleEnabled: v2->ForceFramerateSampleEnabled(a[0].iValue); break;
            case kRec_IVantor_Draw: v2->Draw(a[0].iValue, a[1].iValue, a[2].iValue); break;
            case kRec_IVantor_Fly: v2->Fly(a[0].fValue, a[1].fValue, a[2].fValue, a[3].fValue); break;
            case kRec_IVantor_SetFramerateSampleSize: v2->SetFramerateSampleSize(a[0].iValue); break;
            case kRec_IVantor_UndoRoll: v2->UndoRoll(a[0].iValue); break;
            case kRec_IVantor_GetAutoOrbitPoint: v2->GetAutoOrbitPoint(out(0)); break;
            case kRec_IVantor_Twist: v2->Twist(a[0].fValue); break;
            case kRec_IVantor_MotionStarting: v2->MotionStarting(); break;
            case kRec_IVantor2_SetTranslationPercentage: v2->SetTranslationPercentage(a[0].fValue); break;
            case kRec_IVantor2_SetRotationPercentage: v2->SetRotationPercentage(a[0].fValue); break;
            case kRec_IVantor2_SetEnableTransformationLimit: v2->SetEnableTransformationLimit(a[0].iValue); break;
            case kRec_IVantor3_Explore: v3->Explore(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor3_Slide: v3->Slide(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor3_SetSequenceView: v3->SetSequenceView(); break;
            case kRec_IVantor3_PreviousView: v3->PreviousView(); break;
            case kRec_IVantor3_NextView: v3->NextView(); break;
            case kRec_INavUtils_RegisterInterestInTimer: utils->RegisterInterestInTimer(sink(a[0].iValue)); break;
            case kRec_INavUtils_UnregisterInterestInTimer: utils->UnregisterInterestInTimer(sink(a[0].iValue)); break;
            case kRec_INavUtils_RayIntersect: {
                // The ray is copied out so that the call works on a local array and the stored
                // entry stays as loaded for another Play.
                float afRay[3] = {a[2].afVector[0], a[2].afVector[1], a[2].afVector[2]};
                utils->RayIntersect(a[0].iValue, a[1].iValue, a[2].bPresent ? afRay : nullptr, out(3), out(4), out(5));
                break;
            }
            case kRec_INavTerrain_Update: terrain->Update(a[0].iValue, a[1].iValue, out(2)); break;
            case kRec_INavTerrain_SetAboveHeight: terrain->SetAboveHeight(a[0].fValue); break;
            case kRec_INavTerrain_SetFollowNormalEnabled: terrain->SetFollowNormalEnabled(a[0].iValue); break;
            case kRec_INavCollision_Update: collision->Update(a[0].iValue, a[1].iValue, a[2].bPresent ? &lOut : nullptr, out(3)); break;
            case kRec_INavCollision_SetMinimumDistance: collision->SetMinimumDistance(a[0].fValue); break;
            case kRec_INavCollision_SetDirection: collision->SetDirection(a[0].iValue); break;
            case kRec_IVantor4_ZoomToPixel: v4->ZoomToPixel(a[0].iValue, a[1].iValue, a[2].fValue); break;
            case kRec_IVantor4_Dolly: v4->Dolly(a[0].fValue); break;
            case kRec_IVantor4_SetOrbitStyle: v4->SetOrbitStyle(a[0].iValue); break;
            case kRec_IVantor4_Orbit: v4->Orbit(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor4_SetElevationLimits: v4->SetElevationLimits(a[0].fValue, a[1].fValue); break;
            case kRec_IVantor4_SetOrbitUpAxis: v4->SetOrbitUpAxis(a[0].iValue); break;
            case kRec_IVantor4_BeginGesture: v4->BeginGesture(); break;
            case kRec_IVantor4_EndGesture: v4->EndGesture(); break;
            case kRec_IVantor4_SetInertiaEnabled: v4->SetInertiaEnabled(a[0].iValue); break;
            case kRec_IVantor4_SetInertiaHalfLife: v4->SetInertiaHalfLife(a[0].fValue); break;
            case kRec_IVantor4_SetAutoRotateSpeed: v4->SetAutoRotateSpeed(a[0].fValue); break;
            case kRec_IVantor4_StopMotion: v4->StopMotion(); break;
            case kRec_IVantor4_SetHomeView: v4->SetHomeView(); break;
            case kRec_IVantor4_ResetHomeView: v4->ResetHomeView(); break;
            case kRec_IVantor4_GoHome: v4->GoHome(); break;
            case kRec_IVantor4_SetPivotIndicatorEnabled: v4->SetPivotIndicatorEnabled(a[0].iValue); break;
            case kRec_IVantor4_SetPivotIndicatorColor: v4->SetPivotIndicatorColor(a[0].uValue); break;
            case kRec_IVantor4_SetPivotIndicatorSize: v4->SetPivotIndicatorSize(a[0].fValue); break;
            case kRec_IVantor4_GoToBookmark: v4->GoToBookmark(pszArg, a[1].iValue); break;
            case kRec_IVantor4_SetGestureHistoryEnabled: v4->SetGestureHistoryEnabled(a[0].iValue); break;
            case kRec_IVantor4_SetTransitionAvoidanceEnabled: v4->SetTransitionAvoidanceEnabled(a[0].iValue); break;
            // The clock was already moved to the tick's time above, so timers due by then can fire
            // while the messages are dispatched.
            case kRec_Vantor_Timer: PumpMessages(); break;
            // A method without a case makes no call, yet onCall still runs for its entry.
            default: break;
        }
        // k counts from zero and includes ticks, so it matches Count().
        if (onCall) onCall(k);
    }
    return true;
}

}  // namespace replay
