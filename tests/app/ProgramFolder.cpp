/*
 * Copies the built effects into a fresh program folder below the test's temporary one, and adds
 * nothing else.
 */
#include "tests/app/ProgramFolder.h"

std::string MakeProgramFolderWithoutTanks(const TempFolder& temp)
{
    for (const char* effect : {"Shared.fxo", "ANModel.fxo", "ANModelBlend.fxo"})
        temp.Write(std::string("program/Shader/") + effect,
                   TempFolder::Read(std::string(TW_PROGRAM_DIR) + "/Shader/" + effect));
    return temp / "program/";
}
