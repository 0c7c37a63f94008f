#include "record/Recorder.h"

#include <new>

HRESULT CInputRecorder::Open(const char* pszPath) noexcept {
    (void)Close();
    m_bWriteFailed = false;
    m_nSinks = 0;
    m_puBuffer = new (std::nothrow) uint32_t[kBufferWords];
    m_pszText = new (std::nothrow) char[kTextBytes];
    if (!m_puBuffer || !m_pszText) {
        (void)Close();
        return E_OUTOFMEMORY;
    }
    // Opened after both allocations, so that running out of memory leaves an existing log at this
    // path untouched.
    m_pFile = RecordOpenFile(pszPath);
    if (!m_pFile) {
        (void)Close();
        return E_FAIL;
    }
    // A header that cannot be written does not fail Open; the flag carries it to Close.
    if (std::fputs(kRecordHeader, m_pFile) < 0 || std::fputc('\n', m_pFile) == EOF) m_bWriteFailed = true;
    return S_OK;
}

HRESULT CInputRecorder::Close() noexcept {
    bool bFailed = m_bWriteFailed;
    if (m_pFile) {
        // Must run before the file and buffers are released; the flag is read again because this
        // last write can set it.
        Flush();
        bFailed = m_bWriteFailed;
        if (std::fclose(m_pFile) != 0) bFailed = true;
        m_pFile = nullptr;
    }
    delete[] m_puBuffer;
    m_puBuffer = nullptr;
    delete[] m_pszText;
    m_pszText = nullptr;
    m_nUsed = 0;
    return bFailed ? E_FAIL : S_OK;
}

void CInputRecorder::PutString(const char* p) noexcept {
    if (!p) {
        Word(0xFFFFFFFFu);
        return;
    }
    const size_t n = StringBytes(p);
    Word(static_cast<uint32_t>(n));
    const size_t nWords = (n + 3) / 4;
    // Cleared before the copy, since clearing it afterwards would wipe string bytes. 5 bytes take
    // 2 words: the copy fills the first and one byte of the second, and 3 zero bytes remain.
    if (nWords > 0) m_puBuffer[m_nUsed + nWords - 1] = 0;  // the padding of the last word
    std::memcpy(m_puBuffer + m_nUsed, p, n);
    m_nUsed += nWords;
}

int CInputRecorder::SinkNumber(const void* p) noexcept {
    if (!p) return 0;
    for (int i = 0; i < m_nSinks; ++i)
        if (m_apSinks[i] == p) return i + 1;
    // Past the table every new client shares the last number: a host with more
    // than kMaxSinks timer clients at once is not replayed client by client.
    if (m_nSinks == kMaxSinks) return kMaxSinks;
    m_apSinks[m_nSinks] = p;
    return ++m_nSinks;
}

void CInputRecorder::Flush() noexcept {
    if (!m_pFile || !m_puBuffer) {
        m_nUsed = 0;
        return;
    }
    size_t i = 0;
    size_t nText = 0;
    auto write = [&] {
        if (nText > 0 && std::fwrite(m_pszText, 1, nText, m_pFile) != nText) m_bWriteFailed = true;
        nText = 0;
    };
    // One call record for all entries: each entry sets what its kinds read.
    RecordCall call;
    while (i + 2 <= m_nUsed) {
        call.iMethod = static_cast<int>(m_puBuffer[i]);
        call.uClock = m_puBuffer[i + 1];
        i += 2;
        const RecordMethodInfo* pInfo = GetRecordMethodInfo(call.iMethod);
        if (!pInfo) break;  // cannot happen: only this class writes the buffer
        for (int k = 0; pInfo->pszArgs[k] != '\0'; ++k) {
            RecordArg& a = call.aArgs[k];
            const uint32_t u = m_puBuffer[i++];
            switch (pInfo->pszArgs[k]) {
                case 'f': std::memcpy(&a.fValue, &u, sizeof u); break;
                case 'd': {
                    const uint32_t au[2] = {u, m_puBuffer[i++]};
                    std::memcpy(&a.dValue, au, sizeof au);
                    break;
                }
                case 'i':
                case 'k': a.iValue = static_cast<int32_t>(u); break;
                case 'u': a.uValue = u; break;
                case 'v':
                    a.bPresent = u != 0;
                    std::memcpy(a.afVector, m_puBuffer + i, sizeof a.afVector);
                    i += 3;
                    break;
                case 's':
                    a.pString = nullptr;
                    a.nString = 0;
                    a.bTruncated = false;
                    a.bPresent = u != 0xFFFFFFFFu;
                    if (a.bPresent) {
                        a.pString = reinterpret_cast<const char*>(m_puBuffer + i);
                        a.nString = u > kRecordMaxString ? kRecordMaxString : u;
                        a.bTruncated = u > kRecordMaxString;
                        i += (u + 3) / 4;
                    }
                    break;
                default: a.bPresent = u != 0; break;
            }
            call.nArgs = k + 1;
        }
        // Room for the longest line is kept, so a line is always written whole.
        if (kTextBytes - nText < kRecordMaxLine) write();
        const size_t n = FormatRecordLine(call, m_pszText + nText, kRecordMaxLine);
        if (n > kRecordMaxLine) m_bWriteFailed = true;
        else nText += n;
    }
    write();
    m_nUsed = 0;
    if (std::fflush(m_pFile) != 0) m_bWriteFailed = true;
}
