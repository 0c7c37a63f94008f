// Mesa keeps some per-display allocations for good and unloads its driver when
// the display closes, so a leak report would show frames of no module. Kept
// loaded, they carry the driver's name and gl/lsan-mesa.supp names exactly them.
#include <dlfcn.h>

namespace {
void* const g_pMesaDriver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}  // namespace
