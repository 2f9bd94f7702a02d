// Files the image and X-file services read by the system's path, through the layer's C run-time
// calls: either separator, letter case resolved as the file functions do, folders refused.
#pragma once

#include "platform/win/types.h"

#include <cstdio>
#include <vector>

namespace tw::d3dx {

// Null or false when the file cannot be read.
FILE* OpenHostFile(const char* path);
bool ReadHostFile(const char* path, std::vector<BYTE>& bytes);

}  // namespace tw::d3dx
