// The frame listeners of a host view (IHostListenerList), shared by the
// reference and OSG hosts: each listener held once per AddListener, released
// when removed or when the list is cleared.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/host.h"

namespace refhost {

using FrameListeners = std::vector<vantor::ComPtr<IHostFrameListener>>;

inline HRESULT AddFrameListener(FrameListeners& list, IHostFrameListener* pListener) {
    if (!pListener) return E_POINTER;
    try {
        list.emplace_back(pListener);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

inline HRESULT RemoveFrameListener(FrameListeners& list, IHostFrameListener* pListener) {
    if (!pListener) return E_POINTER;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Get() == pListener) {
            // Out of the list before the release, which may re-enter the view.
            vantor::ComPtr<IHostFrameListener> removed = std::move(*it);
            list.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// FrameEnd(0, 0) to the listeners of this frame, held so that one may remove
// itself (or another) meanwhile; one removed before its turn is skipped.
inline HRESULT CallFrameListeners(const FrameListeners& list) {
    constexpr size_t kInline = 16;
    vantor::ComPtr<IHostFrameListener> inlineCopy[kInline];
    FrameListeners heapCopy;
    const size_t n = list.size();
    vantor::ComPtr<IHostFrameListener>* copy = inlineCopy;
    if (n > kInline) {
        try {
            heapCopy.resize(n);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        copy = heapCopy.data();
    }
    for (size_t i = 0; i < n; ++i) copy[i] = list[i];
    for (size_t i = 0; i < n; ++i) {
        bool bStillListening = false;
        for (const auto& l : list) bStillListening = bStillListening || l == copy[i];
        if (bStillListening) (void)copy[i]->FrameEnd(0, 0);
    }
    return S_OK;
}

}  // namespace refhost
