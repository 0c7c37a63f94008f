// The minimal host's apartment on Windows: the object lives in the
// single-threaded apartment of the thread that creates it.
#include "vantor/com.h"

HRESULT EnterApartment() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void LeaveApartment() { CoUninitialize(); }
