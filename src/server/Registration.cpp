// Not built yet: registration comes with the server issue.
#include "object/Vantor.h"

VANTOR_EXPORT_API DllRegisterServer(void) { return E_NOTIMPL; }
VANTOR_EXPORT_API DllUnregisterServer(void) { return E_NOTIMPL; }
