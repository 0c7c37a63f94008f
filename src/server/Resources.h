// The library's resources as data, the same on every platform: the registry
// script (embedded from Vantor.rgs at build time) and the type library's
// attributes. Identifiers and version information are in resource.h.
#pragma once

#include "server/resource.h"

// The bytes of Vantor.rgs, zero-terminated (generated source).
extern const unsigned char g_abVantorRegistryScript[];

inline const char* VantorRegistryScript() noexcept { return reinterpret_cast<const char*>(g_abVantorRegistryScript); }
