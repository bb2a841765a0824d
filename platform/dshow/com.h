// COM's object model as far as the media graph needs it: class and interface ids, IUnknown with
// its reference count, the apartment of the calling thread and CoCreateInstance.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace zelo {

using ULONG = std::uint32_t;

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x80047A01u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80047A02u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80047A03u);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;

// Every object is reached through interfaces derived from this one. QueryInterface hands out a
// new reference (or E_NOINTERFACE and null); the object goes when its last reference is released.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Counted per thread: S_OK for the first call, S_FALSE for each nested one, E_INVALIDARG for a
// non-null `reserved`. Each successful call needs one CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Objects are made only on a thread that has called CoInitialize (CO_E_NOTINITIALIZED
// otherwise), in process, never aggregated. The only class is CLSID_FilterGraph.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object);

}  // namespace zelo
