// The minimal host's apartment on Linux: the platform library's COM needs none.
#include "vantor/com.h"

HRESULT EnterApartment() { return S_OK; }
void LeaveApartment() {}
