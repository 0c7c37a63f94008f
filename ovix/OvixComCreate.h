// Stand-in for the maker's shared class-registration library.
//
// The component calls it at registration and at class-object lookup. This
// stand-in maps every GUID to itself unless a mapping has been set, registers
// nothing, and hands the type library back unchanged.
#pragma once

#include "platform/vantor_registry.h"
#include "vantor/com.h"

#ifdef _WIN32
#ifdef OVIX_BUILDING
#define OVIX_API extern "C" __declspec(dllexport)
#define OVIX_CLASS __declspec(dllexport)
#else
#define OVIX_API extern "C" __declspec(dllimport)
#define OVIX_CLASS __declspec(dllimport)
#endif
#else
#define OVIX_API extern "C" __attribute__((visibility("default")))
#define OVIX_CLASS __attribute__((visibility("default")))
#endif

// On success pOut holds the GUID under which pRequested is to be looked up.
OVIX_API HRESULT OvixGetReferenceGUID(const GUID* pRequested, GUID* pOut);
// Results are not looked at by the component.
OVIX_API HRESULT OvixRegisterClass(const GUID* pClass, HINSTANCE hInstance);
OVIX_API HRESULT OvixUnregisterClass(const GUID* pClass, HINSTANCE hInstance);

// Wraps a module's type library for registration. Objects are made with new
// and destroyed with delete; the wrapper is not reference counted itself.
class OVIX_CLASS CTypeLibWrapper {
public:
    CTypeLibWrapper() noexcept;
    ~CTypeLibWrapper();
    CTypeLibWrapper(const CTypeLibWrapper&) = delete;
    CTypeLibWrapper& operator=(const CTypeLibWrapper&) = delete;

    // Takes a reference to the module's loaded type library.
    HRESULT Init(ITypeLib* pTypeLib, HINSTANCE hInstance) noexcept;
    // IID_ITypeLib: a new reference to the type library to register (here the
    // one given to Init); any other interface: E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) noexcept;
    // Called after the type library has been unregistered.
    void PostUnregister() noexcept;

private:
    ITypeLib* m_pTypeLib;
    HINSTANCE m_hInstance;
};

// Test hooks: make pFrom look up as pTo (pTo null removes the mapping), and
// count the calls made so far.
OVIX_API void OvixSetReferenceMapping(const GUID* pFrom, const GUID* pTo);
OVIX_API LONG OvixRegisterCallCount(void);
OVIX_API LONG OvixUnregisterCallCount(void);
// The calls of this library since the last OvixClearCallLog, one per line:
// "UnregisterClass", "RegisterClass", "WrapperInit", "WrapperQueryInterface",
// "WrapperPostUnregister", "WrapperDestroy". Returns the length without the
// terminator; the text is cut to fit cchBuffer.
OVIX_API LONG OvixGetCallLog(char* pszBuffer, LONG cchBuffer);
OVIX_API void OvixClearCallLog(void);
// The class and module instance of the last class (un)registration, and the
// module instance given to the last wrapper Init (null before any).
OVIX_API void OvixGetLastCallArguments(GUID* pClass, HINSTANCE* phClassInstance, HINSTANCE* phWrapperInstance);
