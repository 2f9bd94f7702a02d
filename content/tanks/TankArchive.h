// A tank design written as the tank scene and the tank list read it: "Scene\<name>.vmf" with
// "Model.info", "Model.vmf" (one nested archive per model: its "m8" entry and every texture its
// materials name), "SeaSet.AN" (the whole block) and the marker boxes; beside it "<name>.bmp" (the
// thumbnail) and "<name>.txt" (the title, no line end).
#pragma once

#include "content/tanks/TankDesign.h"

#include <string>

class ArchiveBuilder;

// The tank archive's entries into archive; false, with the reason in error, when an entry cannot be
// written.
bool BuildTankArchive(const TankDesign& design, ArchiveBuilder& archive, std::string& error);
// "<name>.vmf" in the scene folder; false, with the reason in error, when it cannot be written.
bool WriteTankArchive(const TankDesign& design, const std::string& sceneFolder, std::string& error);
// "<name>.bmp" and "<name>.txt" beside it.
bool WriteTankCompanions(const TankDesign& design, const Image& thumbnail, const std::string& sceneFolder,
                         std::string& error);
