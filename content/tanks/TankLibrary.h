// The default tanks, each made from nothing by code: "TWTank02" the seagrass lagoon (the default and
// the fall-back), "TWTank01" the rocky reef, "TWTank03" the sunken garden.
#pragma once

#include "content/tanks/TankDesign.h"

#include <memory>

std::unique_ptr<TankDesign> MakeLagoonTank();
std::unique_ptr<TankDesign> MakeReefTank();
std::unique_ptr<TankDesign> MakeGardenTank();
