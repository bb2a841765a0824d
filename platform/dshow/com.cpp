// The thread's COM apartment as a count, and the one class that CoCreateInstance can make.
#include "platform/dshow/com.h"

#include "platform/dshow/filter_graph.h"

namespace zelo {
namespace {

thread_local int apartment_users = 0;

}  // namespace

HRESULT CoInitialize(void* reserved) {
  if (reserved != nullptr) return E_INVALIDARG;
  return apartment_users++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (apartment_users > 0) --apartment_users;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (apartment_users == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (clsid != CLSID_FilterGraph || (context & CLSCTX_INPROC_SERVER) == 0) {
    return REGDB_E_CLASSNOTREG;
  }
  return create_filter_graph(iid, object);
}

}  // namespace zelo
