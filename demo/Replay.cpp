#include "Replay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vantor_platform.h"
#include "record/RecordLog.h"
#include "vantor/ComPtr.h"

using vantor::ComPtr;

namespace replay {

namespace {

// One call as kept between loading and playing: 12 bytes, its arguments in a
// shared pool of 32-bit words (kind by kind: f, i, u and k one word; o, w and n
// one word, present or not; v four, present and x, y, z; s three, present,
// offset and length in the pool of strings). A log of timer lines then costs
// about half its size, not many times it.
struct Entry {
    uint32_t uClock;
    uint16_t iMethod;
    uint16_t nWords;
    uint32_t iFirstWord;
};

// A timer client that does nothing: what the recorded client did is in the log.
class CQuietSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INavTimerSink)) {
            *ppv = static_cast<INavTimerSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG c = --m_cRef;
        if (c == 0) delete this;
        return c;
    }
    HRESULT STDMETHODCALLTYPE NavTimer(float) override { return S_OK; }

private:
    ULONG m_cRef = 1;
};

void PumpMessages() {
    MSG msg;
    // Bounded: a timer that fires on every pump must not hold the player.
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
}

}  // namespace

namespace {

struct CompactLog {
    std::vector<Entry> entries;
    std::vector<uint32_t> words;
    std::string strings;

    void Clear() {
        std::vector<Entry>().swap(entries);
        std::vector<uint32_t>().swap(words);
        std::string().swap(strings);
    }
    // The call of entry k, its strings pointing into the pool.
    void Decode(const Entry& e, RecordCall* pCall) const;
};

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Reads a log line by line into the compact form, refusing it at the first bad
// line. The text may come in pieces of any size.
class CLoader {
public:
    explicit CLoader(CompactLog& log) : m_log(log), m_storage(kRecordMaxString * 2) {}

    bool Feed(const char* p, size_t n) {
        while (n) {
            const char* pEnd = static_cast<const char*>(std::memchr(p, '\n', n));
            const size_t nPart = pEnd ? static_cast<size_t>(pEnd - p) : n;
            if (m_line.size() + nPart > kRecordMaxLine) return Fail(m_nLine + 1, "line too long");
            if (!pEnd) {
                m_line.append(p, nPart);
                return true;
            }
            bool bOk;
            if (m_line.empty()) {
                bOk = Line(p, nPart);
            } else {
                m_line.append(p, nPart);
                bOk = Line(m_line.data(), m_line.size());
                m_line.clear();
            }
            if (!bOk) return false;
            p += nPart + 1;
            n -= nPart + 1;
        }
        return true;
    }

    bool Finish() {
        if (m_nLine == 0 && m_line.empty()) return Fail(1, "empty log (expected \"" + std::string(kRecordHeader) + "\")");
        if (!m_line.empty()) return Fail(m_nLine + 1, "no line end (the log is cut short)");
        return true;
    }

    const std::string& Error() const { return m_strError; }

private:
    bool Fail(size_t nLine, const std::string& why) {
        m_strError = "line " + std::to_string(nLine) + ": " + why;
        return false;
    }

    bool Line(const char* p, size_t n) {
        ++m_nLine;
        if (m_nLine == 1) {
            if (n != std::strlen(kRecordHeader) || std::memcmp(p, kRecordHeader, n) != 0)
                return Fail(1, "not an input log of this version (expected \"" + std::string(kRecordHeader) + "\")");
            return true;
        }
        RecordCall call;
        const char* pszError = nullptr;
        if (!ParseRecordLine(p, n, &call, m_storage.data(), m_storage.size(), &pszError)) return Fail(m_nLine, pszError);
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(call.iMethod);
        Entry e{call.uClock, static_cast<uint16_t>(call.iMethod), 0, static_cast<uint32_t>(m_log.words.size())};
        if (m_log.words.size() > UINT32_MAX - 64 || m_log.strings.size() > UINT32_MAX - kRecordMaxString)
            return Fail(m_nLine, "the log is too large to replay");
        std::vector<uint32_t>& w = m_log.words;
        for (int i = 0; i < call.nArgs && pInfo->pszArgs[i]; ++i) {
            const RecordArg& a = call.aArgs[i];
            switch (pInfo->pszArgs[i]) {
                case 'f': w.push_back(FloatBits(a.fValue)); break;
                case 'i':
                case 'k': w.push_back(static_cast<uint32_t>(a.iValue)); break;
                case 'u': w.push_back(a.uValue); break;
                case 'v':
                    w.push_back(a.bPresent);
                    for (float f : a.afVector) w.push_back(FloatBits(f));
                    break;
                case 's':
                    w.push_back(a.bPresent);
                    w.push_back(static_cast<uint32_t>(m_log.strings.size()));
                    w.push_back(static_cast<uint32_t>(a.nString));
                    if (a.pString) m_log.strings.append(a.pString, a.nString);
                    break;
                default: w.push_back(a.bPresent); break;  // o, w, n
            }
        }
        e.nWords = static_cast<uint16_t>(w.size() - e.iFirstWord);
        m_log.entries.push_back(e);
        return true;
    }

    CompactLog& m_log;
    std::vector<char> m_storage;
    std::string m_line;  // a line split between two pieces
    size_t m_nLine = 0;
    std::string m_strError;
};

void CompactLog::Decode(const Entry& e, RecordCall* pCall) const {
    *pCall = RecordCall();
    pCall->uClock = e.uClock;
    pCall->iMethod = e.iMethod;
    const RecordMethodInfo* pInfo = GetRecordMethodInfo(e.iMethod);
    const uint32_t* w = words.data() + e.iFirstWord;
    int i = 0;
    for (; pInfo->pszArgs[i] && i < kRecordMaxArgs; ++i) {
        RecordArg& a = pCall->aArgs[i];
        switch (pInfo->pszArgs[i]) {
            case 'f': a.fValue = BitsFloat(*w++); break;
            case 'i':
            case 'k': a.iValue = static_cast<int32_t>(*w++); break;
            case 'u': a.uValue = *w++; break;
            case 'v':
                a.bPresent = *w++ != 0;
                for (float& f : a.afVector) f = BitsFloat(*w++);
                break;
            case 's':
                a.bPresent = w[0] != 0;
                a.pString = a.bPresent ? strings.data() + w[1] : nullptr;
                a.nString = w[2];
                w += 3;
                break;
            default: a.bPresent = *w++ != 0; break;
        }
    }
    pCall->nArgs = i;
}

}  // namespace

struct CReplayLog::Impl : CompactLog {};

CReplayLog::CReplayLog() : m_p(new Impl) {}
CReplayLog::~CReplayLog() = default;

size_t CReplayLog::Count() const { return m_p->entries.size(); }

bool CReplayLog::Load(const std::string& strText, std::string* pError) {
    m_p->Clear();
    CLoader loader(*m_p);
    if (!loader.Feed(strText.data(), strText.size()) || !loader.Finish()) {
        m_p->Clear();
        if (pError) *pError = loader.Error();
        return false;
    }
    return true;
}

bool CReplayLog::LoadFile(const std::string& strPath, std::string* pError) {
    m_p->Clear();
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(strPath.c_str(), "rb"), &std::fclose);
    if (!f) {
        if (pError) *pError = "cannot open " + strPath;
        return false;
    }
    // Read in pieces: the text is never held whole.
    CLoader loader(*m_p);
    std::vector<char> buf(1 << 16);
    bool bOk = true;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n == 0) break;
        if (!(bOk = loader.Feed(buf.data(), n))) break;
    }
    if (bOk && std::ferror(f.get())) {
        m_p->Clear();
        if (pError) *pError = "cannot read " + strPath;
        return false;
    }
    if (!bOk || !loader.Finish()) {
        m_p->Clear();
        if (pError) *pError = loader.Error();
        return false;
    }
    m_p->entries.shrink_to_fit();
    m_p->words.shrink_to_fit();
    return true;
}

bool CReplayLog::Play(IUnknown* pObject, IUnknown* pView, HWND hWnd, std::string* pError,
                      const std::function<std::string(size_t iCall)>& onCall) {
    if (!pObject) {
        if (pError) *pError = "no object";
        return false;
    }
    ComPtr<IUnknown> pUnknown(pObject);
    ComPtr<IVantor2> v2;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<IVantor5> v5;
    ComPtr<INavUtils> utils;
    ComPtr<INavTerrain> terrain;
    ComPtr<INavCollision> collision;
    (void)pUnknown.As(v2);
    (void)pUnknown.As(v3);
    (void)pUnknown.As(v4);
    (void)pUnknown.As(v5);
    (void)pUnknown.As(utils);
    (void)pUnknown.As(terrain);
    (void)pUnknown.As(collision);
    std::vector<ComPtr<INavTimerSink>> sinks;
    auto sink = [&](int32_t n) -> INavTimerSink* {
        if (n <= 0) return nullptr;
        while (sinks.size() < static_cast<size_t>(n)) {
            sinks.push_back(ComPtr<INavTimerSink>::Adopt(new CQuietSink));
        }
        return sinks[static_cast<size_t>(n - 1)].Get();
    };

    if (!m_p->entries.empty()) PlatformSetManualClock(TRUE, m_p->entries.front().uClock);
    RecordCall call;
    for (size_t k = 0; k < m_p->entries.size(); ++k) {
        m_p->Decode(m_p->entries[k], &call);
        const RecordArg* a = call.aArgs;
        const size_t nLine = k + 2;  // after the header, one call a line
        // Forward to the call's time; never back (a transition's frames may already be past it).
        const DWORD dwStep = static_cast<DWORD>(call.uClock - GetTickCount());
        if (dwStep < 0x80000000u) PlatformAdvanceClock(dwStep);
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(call.iMethod);
        const std::string strInterface = pInfo->pszInterface;
        const bool bHave = strInterface == "Vantor" || (strInterface == "IVantor" && v2) || (strInterface == "IVantor2" && v2) ||
                           (strInterface == "IVantor3" && v3) || (strInterface == "IVantor4" && v4) || (strInterface == "IVantor5" && v5) ||
                           (strInterface == "INavUtils" && utils) || (strInterface == "INavTerrain" && terrain) ||
                           (strInterface == "INavCollision" && collision);
        if (!bHave) {
            if (pError) *pError = "line " + std::to_string(nLine) + ": the object has no " + strInterface;
            return false;
        }
        float afOut[3][3] = {};
        LONG lOut = 0;
        auto out = [&](int i) { return a[i].bPresent ? afOut[i % 3] : nullptr; };
        std::string strArg;
        if (a[0].bPresent && pInfo->pszArgs[0] == 's') strArg.assign(a[0].pString, a[0].nString);
        const char* pszArg = a[0].bPresent && pInfo->pszArgs[0] == 's' ? strArg.c_str() : nullptr;
        switch (call.iMethod) {
            case kRec_IVantor_ViewAll: v2->ViewAll(); break;
            case kRec_IVantor_AlignView: v2->AlignView(a[0].iValue); break;
            case kRec_IVantor_InterpolateCameraSetup: v2->InterpolateCameraSetup(); break;
            case kRec_IVantor_InterpolateCamera: v2->InterpolateCamera(); break;
            case kRec_IVantor_SetInterpolateCameraTime: v2->SetInterpolateCameraTime(a[0].fValue); break;
            case kRec_IVantor_SetInterpolateCameraEnabled: v2->SetInterpolateCameraEnabled(a[0].iValue); break;
            case kRec_IVantor_ZoomWindow: v2->ZoomWindow(a[0].fValue, a[1].fValue, a[2].fValue, a[3].fValue); break;
            case kRec_IVantor_ZoomWindowExt: v2->ZoomWindowExt(a[0].fValue, a[1].fValue, a[2].fValue, a[3].fValue, a[4].iValue); break;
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
            case kRec_IVantor5_SetClockMode: v5->SetClockMode(a[0].iValue); break;
            case kRec_IVantor5_Advance: v5->Advance(a[0].dValue); break;
            case kRec_Vantor_Timer: PumpMessages(); break;
            default: break;
        }
        if (onCall) {
            const std::string strStop = onCall(k);
            if (!strStop.empty()) {
                if (pError) *pError = "line " + std::to_string(nLine) + ": " + strStop;
                return false;
            }
        }
    }
    return true;
}

}  // namespace replay
