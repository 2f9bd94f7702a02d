#include "aquarium/TankParams.h"

#include <algorithm>
#include <cstring>

TankParams g_TankParams{};

void TankParams::Read(const void* bytes, size_t size)
{
    if (bytes)
        std::memcpy(static_cast<void*>(this), bytes, std::min(size, Size));
}
