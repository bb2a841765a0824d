// Private to the platform: the filter graph object behind CLSID_FilterGraph.
#pragma once

#include "platform/dshow/dshow.h"

namespace zelo {

// A new, empty graph's interface `iid` with one reference, or E_NOINTERFACE and null.
HRESULT create_filter_graph(REFIID iid, void** object);

}  // namespace zelo
