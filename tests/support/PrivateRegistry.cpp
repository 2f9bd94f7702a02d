/*
 * Redirects the current-user and local-machine stores to two subfolders; the destructor resets
 * both rather than restoring earlier folders, so lifetimes should not overlap.
 */
#include "tests/support/PrivateRegistry.h"

#include "platform/win/registry.h"

PrivateRegistry::PrivateRegistry(const std::string& folder)
{
    tw::host::SetRegistryFolder(HKEY_CURRENT_USER, folder + "/user");
    tw::host::SetRegistryFolder(HKEY_LOCAL_MACHINE, folder + "/machine");
}

PrivateRegistry::~PrivateRegistry()
{
    tw::host::SetRegistryFolder(HKEY_CURRENT_USER, "");
    tw::host::SetRegistryFolder(HKEY_LOCAL_MACHINE, "");
}
