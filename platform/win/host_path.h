// Inside the layer only: how a path of the system becomes a path of the host. Every file function of
// the layer goes through HostPath, so all of them agree on separators and letter case.
#pragma once

#include <string>

namespace tw::host {

// "\" and "/" both become "/". When the path does not exist as written, it is resolved one component at
// a time: a missing component takes the name of the entry of its folder that equals it ignoring ASCII
// letter case (the first such name in byte order when several do); from the first component that
// matches nothing on, the rest is kept as written, so that a new file or folder can be made there.
// A null path gives an empty string.
std::string HostPath(const char* path);

// Compares ignoring ASCII letter case, like the file system of the system's home platform.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace tw::host
