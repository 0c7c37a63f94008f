/*
 * Log text passes through CLoader, which cuts it into lines and packs each call into an Entry plus
 * words and string bytes in a CompactLog. Play then has Decode rebuild one RecordCall at a time
 * from those pools, and a generated switch picks the recorded method while the Arg overloads turn
 * its arguments into the parameter types. The kind letters in pszArgs steer loader, decoder and
 * dispatch alike, so a change to the kinds concerns all three. Load or LoadFile comes before Play,
 * and a failed load leaves nothing to play.
 */
#include "Replay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/vantor_platform.h"
#include "record/RecordLog.h"
#include "vantor/ComPtr.h"

using vantor::ComPtr;

namespace replay {

namespace {

// One call as kept between loading and playing: 12 bytes, its arguments in a
// shared pool of 32-bit words (kind by kind: f, i, u and k one word; d two; o, w and n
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
        // Swapping with an empty temporary gives the memory back; clear() would keep the capacity
        // of a large log that has been dropped or refused.
        std::vector<Entry>().swap(entries);
        std::vector<uint32_t>().swap(words);
        std::string().swap(strings);
    }
    // The call of entry k, its strings pointing into the pool.
    void Decode(const Entry& e, RecordCall* pCall) const;
};

// Copies the bits with memcpy, so that BitsFloat restores the value exactly, negative zero
// included, and no aliasing rule is broken. 1.0f is kept as 0x3F800000.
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

    // Cuts the text at line feeds and carries an unfinished line over in m_line. Fed "ab" and then
    // "c", a line feed and "d", it keeps "ab", completes and parses "abc", and keeps "d" for the
    // next piece or for Finish to refuse.
    bool Feed(const char* p, size_t n) {
        while (n) {
            const char* pEnd = static_cast<const char*>(std::memchr(p, '\n', n));
            const size_t nPart = pEnd ? static_cast<size_t>(pEnd - p) : n;
            // Checked before anything is appended, so text without a line feed cannot grow m_line
            // past the limit. Line has not counted this line yet, hence the + 1.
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

    // Must follow the last Feed. Text left in m_line means the last line has no line feed, and the
    // log is refused even if that line would parse. A header alone passes and gives a log of no
    // calls.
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
        // Entries and string arguments hold 32-bit offsets, so the log is refused while both pools
        // are still short of that range and before this call adds to them. The offset in e was
        // already narrowed, but e is dropped here.
        if (m_log.words.size() > UINT32_MAX - 64 || m_log.strings.size() > UINT32_MAX - kRecordMaxString)
            return Fail(m_nLine, "the log is too large to replay");
        std::vector<uint32_t>& w = m_log.words;
        for (int i = 0; i < call.nArgs && pInfo->pszArgs[i]; ++i) {
            const RecordArg& a = call.aArgs[i];
            switch (pInfo->pszArgs[i]) {
                case 'f': w.push_back(FloatBits(a.fValue)); break;
                case 'd': {
                    uint32_t u[2];
                    std::memcpy(u, &a.dValue, sizeof u);
                    w.push_back(u[0]);
                    w.push_back(u[1]);
                    break;
                }
                case 'i':
                case 'k': w.push_back(static_cast<uint32_t>(a.iValue)); break;
                case 'u': w.push_back(a.uValue); break;
                case 'v':
                    w.push_back(a.bPresent);
                    for (float f : a.afVector) w.push_back(FloatBits(f));
                    break;
                case 's':
                    w.push_back(a.bPresent);
                    // The offset must be taken before the append. With 10 bytes in the pool, "abc"
                    // is kept as 1, 10, 3 and the next string starts at 13; no terminator is
                    // stored.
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

// Undoes CLoader::Line: it walks the same kinds in the same order and takes as many words for each
// as were pushed, so the two switches must change together. There is no bounds check; it relies on
// entries that Line has built. String pointers lead into the pool and hold until the log is
// cleared or loaded again.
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
            case 'd':
                std::memcpy(&a.dValue, w, sizeof a.dValue);
                w += 2;
                break;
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

// The replay's dispatch, generated from the one list of methods
// (record/InterfaceMethods.h): each recorded argument becomes the parameter of
// the method's own type, by its kind.
template <class T>
struct Tag {};

// What the Arg overloads draw on for one call. Play builds a fresh one for each call, so the out
// buffers start at zero, and it must live until the method returns because arguments may point
// into it.
struct CallArgs {
    const RecordArg* a;
    const char* pszKinds;
    IUnknown* pView;
    HWND hWnd;
    const std::function<INavTimerSink*(int32_t)>* pSink;
    const char* pszString;  // the call's string argument, NUL-terminated
    float afOut[kRecordMaxArgs][3] = {};
    float afVector[kRecordMaxArgs][3] = {};
    LONG alOut[kRecordMaxArgs] = {};
};

// The parameter's own type, carried by Tag, picks the overload at compile time; the recorded kind
// is consulted just where one type can mean two things.
inline float Arg(CallArgs& c, int i, Tag<float>) { return c.a[i].fValue; }
inline double Arg(CallArgs& c, int i, Tag<double>) { return c.a[i].dValue; }
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
inline T Arg(CallArgs& c, int i, Tag<T>) {
    return c.pszKinds[i] == 'u' ? static_cast<T>(c.a[i].uValue) : static_cast<T>(c.a[i].iValue);
}
// A float pointer can be an input vector (kind v) or a place for results. The input is copied, so
// a method that writes through the pointer changes the copy and not the decoded call.
inline float* Arg(CallArgs& c, int i, Tag<float*>) {
    if (!c.a[i].bPresent) return nullptr;
    if (c.pszKinds[i] != 'v') return c.afOut[i];
    std::memcpy(c.afVector[i], c.a[i].afVector, sizeof c.afVector[i]);
    return c.afVector[i];
}
inline LONG* Arg(CallArgs& c, int i, Tag<LONG*>) { return c.a[i].bPresent ? &c.alOut[i] : nullptr; }
// A handle of the recorded session means nothing here, so just its presence counts: null stays
// null and anything else becomes the window Play was given.
inline HWND Arg(CallArgs& c, int i, Tag<HWND>) { return c.a[i].bPresent ? c.hWnd : nullptr; }
inline IUnknown* Arg(CallArgs& c, int i, Tag<IUnknown*>) { return c.a[i].bPresent ? c.pView : nullptr; }
inline INavTimerSink* Arg(CallArgs& c, int i, Tag<INavTimerSink*>) { return (*c.pSink)(c.a[i].iValue); }
inline const char* Arg(CallArgs& c, int, Tag<const char*>) { return c.pszString; }

template <class I, class B, class... P, size_t... N>
HRESULT CallWith(I* p, HRESULT (STDMETHODCALLTYPE B::*m)(P...), CallArgs& c, std::index_sequence<N...>) {
    (void)c;
    return (p->*m)(Arg(c, static_cast<int>(N), Tag<P>())...);
}
template <class I, class B, class... P>
HRESULT ReplayCall(I* p, HRESULT (STDMETHODCALLTYPE B::*m)(P...), CallArgs& c) {
    return CallWith(p, m, c, std::index_sequence_for<P...>());
}
template <class B, class... P>
constexpr size_t ParamCount(HRESULT (STDMETHODCALLTYPE B::*)(P...)) {
    return sizeof...(P);
}
constexpr size_t KindCount(const char* psz) { return *psz ? 1 + KindCount(psz + 1) : 0; }

// The object's interfaces, by the interface a method belongs to (IVantor's through IVantor2).
struct Targets {
    ComPtr<IVantor2> v2;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<IVantor5> v5;
    ComPtr<INavUtils> utils;
    ComPtr<INavTerrain> terrain;
    ComPtr<INavCollision> collision;
    IVantor2* Of(Tag<IVantor>) const { return v2.Get(); }
    IVantor2* Of(Tag<IVantor2>) const { return v2.Get(); }
    IVantor3* Of(Tag<IVantor3>) const { return v3.Get(); }
    IVantor4* Of(Tag<IVantor4>) const { return v4.Get(); }
    IVantor5* Of(Tag<IVantor5>) const { return v5.Get(); }
    INavUtils* Of(Tag<INavUtils>) const { return utils.Get(); }
    INavTerrain* Of(Tag<INavTerrain>) const { return terrain.Get(); }
    INavCollision* Of(Tag<INavCollision>) const { return collision.Get(); }
};

}  // namespace

struct CReplayLog::Impl : CompactLog {};

CReplayLog::CReplayLog() : m_p(new Impl) {}
CReplayLog::~CReplayLog() = default;

size_t CReplayLog::Count() const { return m_p->entries.size(); }

bool CReplayLog::Load(const std::string& strText, std::string* pError) {
    m_p->Clear();
    CLoader loader(*m_p);
    // Finish runs just when Feed has succeeded; otherwise it could replace the first error with
    // its own.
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
    // fread gives 0 at the end and on failure alike. This is asked before Finish, so that a failed
    // read is not reported as a log cut short.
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
    Targets t;
    (void)pUnknown.As(t.v2);
    (void)pUnknown.As(t.v3);
    (void)pUnknown.As(t.v4);
    (void)pUnknown.As(t.v5);
    (void)pUnknown.As(t.utils);
    (void)pUnknown.As(t.terrain);
    (void)pUnknown.As(t.collision);
    std::vector<ComPtr<INavTimerSink>> sinks;
    // Numbers start at 1, and zero or less means no client. Asking for 3 first makes three sinks
    // and returns the third; asking for 3 again returns the same one, so one recorded client keeps
    // one identity. Growth of the vector moves the ComPtrs, not the sinks.
    const std::function<INavTimerSink*(int32_t)> sink = [&](int32_t n) -> INavTimerSink* {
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
        // The difference wraps in 32 bits, so its top bit tells past from future. A call at 1000
        // with the clock at 984 gives 16 and advances; with the clock at 1016 it gives 0xFFFFFFF0
        // and the clock stays. This holds across the tick count's own wrap as well.
        if (dwStep < 0x80000000u) PlatformAdvanceClock(dwStep);
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(call.iMethod);
        const std::string strInterface = pInfo->pszInterface;
        const bool bHave = strInterface == "Vantor" || (strInterface == "IVantor" && t.v2) || (strInterface == "IVantor2" && t.v2) ||
                           (strInterface == "IVantor3" && t.v3) || (strInterface == "IVantor4" && t.v4) ||
                           (strInterface == "IVantor5" && t.v5) || (strInterface == "INavUtils" && t.utils) ||
                           (strInterface == "INavTerrain" && t.terrain) || (strInterface == "INavCollision" && t.collision);
        if (!bHave) {
            if (pError) *pError = "line " + std::to_string(nLine) + ": the object has no " + strInterface;
            return false;
        }
        std::string strArg;
        bool bString = false;
        for (int i = 0; i < call.nArgs; ++i) {
            if (pInfo->pszArgs[i] != 's' || !a[i].bPresent) continue;
            // The pool has no terminators, so the text is copied to give the method a
            // NUL-terminated string. bString keeps an absent string (null) apart from a present
            // empty one.
            strArg.assign(a[i].pString, a[i].nString);
            bString = true;
        }
        CallArgs args{a, pInfo->pszArgs, pView, hWnd, &sink, bString ? strArg.c_str() : nullptr};
        switch (call.iMethod) {
// Each method listed for replay becomes one case. The assertion stops the build when the list's
// kinds and the method's parameters differ in number. The HRESULT is dropped, so a failing call
// does not end the replay.
#define VANTOR_REPLAY_CASE(iface, method, kinds)                                                   \
    case kRec_##iface##_##method:                                                                  \
        static_assert(KindCount(kinds) == ParamCount(&iface::method), "one kind per parameter"); \
        (void)ReplayCall(t.Of(Tag<iface>()), &iface::method, args);                                \
        break;
#define VANTOR_REPLAY_SKIP(iface, method)
            VANTOR_INTERFACE_METHODS(VANTOR_REPLAY_CASE, VANTOR_REPLAY_SKIP)
#undef VANTOR_REPLAY_SKIP
#undef VANTOR_REPLAY_CASE
            case kRec_Vantor_Timer: PumpMessages(); break;
            // Methods the list marks as skipped have no case; nothing is called for them, but
            // onCall still runs.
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
