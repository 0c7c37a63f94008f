// The recorder as the object holds it: the running recording, if any, and how
// one starts and stops. The object's input methods hand it their calls through
// the hook in object/Vantor.h (VANTOR_RECORD), which counts nested calls.
#pragma once

#include "record/Recorder.h"
#include "vantor/com.h"

class CRecordController {
public:
    CRecordController() noexcept = default;
    CRecordController(const CRecordController&) = delete;
    CRecordController& operator=(const CRecordController&) = delete;
    ~CRecordController() { (void)Stop(); }

    // Starts a log at the UTF-8 path (not null, not empty: the caller checks).
    // The new log is opened before the running one is closed, so a path that
    // cannot be opened leaves the running recording as it was. E_OUTOFMEMORY or
    // the failure of the open.
    HRESULT Start(const char* pszPath) noexcept;
    // Ends the running recording: S_FALSE when none runs, E_FAIL when the log
    // could not be written whole.
    HRESULT Stop() noexcept;

    bool Recording() const noexcept { return m_pRecorder != nullptr; }
    // One call into the running recording (Recording() is true).
    template <class... A>
    void Record(RecordMethod eMethod, A... args) noexcept {
        m_pRecorder->Record(eMethod, args...);
    }

private:
    CInputRecorder* m_pRecorder = nullptr;
};
