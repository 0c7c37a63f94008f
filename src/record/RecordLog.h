// The input log: what the recorder writes and the player reads. One call a line,
//   <clock> <Interface>.<Method>[ <argument>]*
// after the header line "vantor-record 1". The clock is the component's
// (GetTickCount, milliseconds). Arguments by kind: float in its shortest
// round-trip form (nan, inf, -inf for the others), double alike; integer in decimal; colour as
// 0x and hex digits; an out-pointer as out or null; a vector as x,y,z or null; a
// window as hwnd or null; a host view as view or null; a timer client as sinkN
// (N from 1, by first appearance) or null; a string quoted, with \\, \" and \xHH
// escapes, or null. "Vantor.Timer" is a tick of one of the component's own timers.
// The reader is strict: a log is outside input (a bug report), so every line is
// checked whole and refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/InterfaceMethods.h"

// Every input method of every interface (record/InterfaceMethods.h): those that
// change the object or the host. Reads (getters, vector arithmetic, picks) are not
// input and are left out, as are the host's own frame callbacks. Argument kinds:
// f float, d double, i 32-bit integer, u colour, o out-pointer, v vector, w window,
// n host view, k timer client, s string. Last, a tick of the object's own timers.
#define VANTOR_RECORD_SKIP_METHOD(iface, method)
#define VANTOR_RECORDED_METHODS(X)                              \
    VANTOR_INTERFACE_METHODS(X, VANTOR_RECORD_SKIP_METHOD)      \
    X(Vantor, Timer, "")

enum RecordMethod : uint16_t {
#define VANTOR_RECORD_ENUM(iface, method, args) kRec_##iface##_##method,
    VANTOR_RECORDED_METHODS(VANTOR_RECORD_ENUM)
#undef VANTOR_RECORD_ENUM
    kRecMethodCount
};

struct RecordMethodInfo {
    const char* pszInterface;
    const char* pszMethod;
    const char* pszArgs;  // one kind letter per argument
};
// Null for an id out of range.
const RecordMethodInfo* GetRecordMethodInfo(int iMethod) noexcept;

constexpr int kRecordMaxArgs = 7;
// Longest string argument kept (bytes); a longer one is recorded cut to this
// length and marked, and the player refuses such a line.
constexpr size_t kRecordMaxString = 4096;
// Longest line the reader takes, with its line end.
constexpr size_t kRecordMaxLine = 4 * kRecordMaxString + 512;
// The first line of every log.
constexpr const char* kRecordHeader = "vantor-record 1";

// One argument. f: fValue; d: dValue; i: iValue; u: uValue; o, w, n: bPresent; v: bPresent and
// afVector; k: iValue (0 null, else the client's number); s: bPresent, pString and
// nString (bytes, not NUL-terminated; the caller keeps the storage).
struct RecordArg {
    float fValue = 0.0f;
    double dValue = 0.0;
    int32_t iValue = 0;
    uint32_t uValue = 0;
    bool bPresent = false;
    float afVector[3] = {0.0f, 0.0f, 0.0f};
    const char* pString = nullptr;
    size_t nString = 0;
    bool bTruncated = false;  // s: longer than kRecordMaxString when recorded
};

struct RecordCall {
    uint32_t uClock = 0;
    int iMethod = 0;
    int nArgs = 0;
    RecordArg aArgs[kRecordMaxArgs];
};

// Writes the call's line with its "\n" into pszOut when it fits (cchOut bytes,
// no NUL) and returns its length; a line never exceeds kRecordMaxLine.
size_t FormatRecordLine(const RecordCall& call, char* pszOut, size_t cchOut) noexcept;

// Reads one line (without its line end; nLine bytes, need not be NUL-terminated).
// String arguments are decoded into pStorage (cchStorage bytes, at least
// kRecordMaxString) and point there. False with *ppszError on the first fault.
bool ParseRecordLine(const char* pLine, size_t nLine, RecordCall* pCall, char* pStorage, size_t cchStorage,
                     const char** ppszError) noexcept;
