/*
 * Copies raw tank bytes over the head of the global parameter record; null changes nothing.
 */
#include "aquarium/TankParams.h"
#include "core/GlobalOrder.h"

#include <algorithm>
#include <cstring>

TankParams g_TankParams TW_GLOBAL_AQUARIUM{};

void TankParams::Read(const void* bytes, size_t size)
{
    if (bytes)
        std::memcpy(static_cast<void*>(this), bytes, std::min(size, Size));
}
