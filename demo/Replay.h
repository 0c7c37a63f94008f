// The replay player: reads an input log written by the component's recorder
// (IVantor4::StartRecording) and makes the same calls, with the same steps of
// the manual clock, on another object through its public interfaces.
//
// A log is outside input: Load reads it whole and refuses it at the first bad
// line, with that line's number, before anything is called. What is kept is a
// compact form of the calls (12 bytes a call and 4 an argument), not the text. Play binds where the
// log binds (to the view it is given), gives out-pointers buffers of its own,
// stands in for the recorded timer clients with clients that do nothing (their
// own calls are in the log), and, at each tick of the component's timers, moves
// the clock to the tick's time and pumps the thread's messages. The clock is the
// platform's manual clock, switched on at the first call's time; a transition's
// frames may move it on (as they did when the log was made), and it never goes back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "vantor/vantor.h"

namespace replay {

class CReplayLog {
public:
    CReplayLog();
    ~CReplayLog();
    CReplayLog(const CReplayLog&) = delete;
    CReplayLog& operator=(const CReplayLog&) = delete;

    // The log's text. False with "line N: reason" in *pError at the first bad line;
    // the log is then empty.
    bool Load(const std::string& strText, std::string* pError);
    // The same from a file.
    bool LoadFile(const std::string& strPath, std::string* pError);
    // Calls in the log (ticks included).
    size_t Count() const;

    // Makes every call on pObject (any interface of the component). pView is what
    // SetView3DObjectInterface receives, hWnd what the rubber band draws into.
    // onCall runs after each call with its index and returns why the replay must
    // stop there, or nothing to go on. False with the line in *pError when the
    // object lacks an interface a line needs or onCall stops it (nothing further
    // is called); the results of the calls themselves are the object's business.
    bool Play(IUnknown* pObject, IUnknown* pView, HWND hWnd, std::string* pError,
              const std::function<std::string(size_t iCall)>& onCall = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

}  // namespace replay
