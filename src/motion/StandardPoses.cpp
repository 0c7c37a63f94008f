// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Level(INT, LONG, LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::UndoRoll(INT) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::AlignView(INT) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::ViewAll() { return E_NOTIMPL; }
