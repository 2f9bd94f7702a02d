/*
 * Defines the global settings; constructing a RuntimeSettings points g_Runtime at it, while
 * copying does not.
 */
#include "core/RuntimeSettings.h"
#include "core/GlobalOrder.h"

RuntimeSettings* g_Runtime = nullptr;
RuntimeSettings g_RuntimeSettings TW_GLOBAL_CORE;

RuntimeSettings::RuntimeSettings()
{
    g_Runtime = this;
}
