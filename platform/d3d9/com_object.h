// The Direct3D objects count references with the layer's one COM base.
#pragma once

#include "platform/win/com_object.h"

namespace tw::d3d9 {

using host::ComObject;

}  // namespace tw::d3d9
