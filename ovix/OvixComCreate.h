// Stand-in for the maker's shared class-registration library.
//
// The component calls it at registration and at class-object lookup. This
// stand-in maps every GUID to itself unless a mapping has been set, registers
// nothing, and hands the type library back unchanged.
#pragma once

#include "vantor/com.h"

#ifdef _WIN32
#ifdef OVIX_BUILDING
#define OVIX_API extern "C" __declspec(dllexport)
#else
#define OVIX_API extern "C" __declspec(dllimport)
#endif
#else
#define OVIX_API extern "C" __attribute__((visibility("default")))
#endif

// On success pOut holds the GUID under which pRequested is to be looked up.
OVIX_API HRESULT OvixGetReferenceGUID(const GUID* pRequested, GUID* pOut);
// Results are not looked at by the component.
OVIX_API HRESULT OvixRegisterClass(const GUID* pClass, HINSTANCE hInstance);
OVIX_API HRESULT OvixUnregisterClass(const GUID* pClass, HINSTANCE hInstance);

// Test hooks: make pFrom look up as pTo (pTo null removes the mapping), and
// count the calls made so far.
OVIX_API void OvixSetReferenceMapping(const GUID* pFrom, const GUID* pTo);
OVIX_API LONG OvixRegisterCallCount(void);
OVIX_API LONG OvixUnregisterCallCount(void);
