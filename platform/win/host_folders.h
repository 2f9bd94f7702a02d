// Inside the layer only: the user's home and config folders, read afresh on every call.
#pragma once

#include <string>

namespace tw::host {
// $HOME when it is absolute, else the password database's home; without trailing "/"; empty if none.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is absolute, else HomeFolder() + "/.config"; empty without a home.
std::string ConfigFolder();
}  // namespace tw::host
