// The module handle of Vantor.dll as the loader handed it to DllMain.
#pragma once

#include "vantor/com.h"

#ifdef _WIN32
// Null until DllMain has run for DLL_PROCESS_ATTACH.
HINSTANCE VantorDllInstance() noexcept;
#endif
