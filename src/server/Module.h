// Module state: the lock count that DllCanUnloadNow reads.
#pragma once

#include "vantor/com.h"

// Live objects, LockServer(TRUE) calls not yet undone, and outside references to
// the cached class factory each hold one count.
void VantorModuleLock() noexcept;
void VantorModuleUnlock() noexcept;
LONG VantorModuleLockCount() noexcept;
