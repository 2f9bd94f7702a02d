#include "core/RuntimeSettings.h"

RuntimeSettings* g_Runtime = nullptr;
RuntimeSettings g_RuntimeSettings;

RuntimeSettings::RuntimeSettings()
{
    g_Runtime = this;
}
