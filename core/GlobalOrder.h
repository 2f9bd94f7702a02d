// The order in which the program's globals are built before the entry point: subsystem by subsystem,
// each before the ones that use it, and the application object (which takes the default) after them
// all. Globals are destroyed in reverse, so the application object's members let go of the caches,
// registries and settings while those still stand.
#pragma once

#define TW_GLOBAL_CORE __attribute__((init_priority(1100)))
#define TW_GLOBAL_RENDER __attribute__((init_priority(1200)))
#define TW_GLOBAL_MODELS __attribute__((init_priority(1300)))
#define TW_GLOBAL_AQUARIUM __attribute__((init_priority(1500)))
