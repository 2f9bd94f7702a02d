/*
 * Finds the user's home and config folders from the environment, with the password database as
 * fallback for the home; a variable holding a relative path counts as unset.
 */
#include "platform/win/host_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tw::host {
namespace {
std::string AbsoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stopping at one character keeps the root: "/" stays "/", while "/data//" becomes "/data". An
    // empty path passes through.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}  // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteEnvironment("HOME");
    if (home.empty())
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    return WithoutTrailingSlash(home);
}

std::string ConfigFolder()
{
    std::string config = AbsoluteEnvironment("XDG_CONFIG_HOME");
    if (!config.empty())
        return WithoutTrailingSlash(config);
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

}  // namespace tw::host
