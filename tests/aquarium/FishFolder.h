// A temporary program folder with a "Fish\" folder of species archives, made the install folder for
// the test; the user settings start from their defaults and come back as they were at the end.
#pragma once

#include "core/Blob.h"
#include "core/PackWriter.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tw::test {

class FishFolder {
public:
    FishFolder() : savedSettings_(g_UserSettings), savedBase_(g_BaseFolder)
    {
        g_BaseFolder.Set(folder_.Path().c_str());
        g_UserSettings.SetDefaults();
    }
    ~FishFolder()
    {
        g_UserSettings = savedSettings_;
        g_BaseFolder = savedBase_;
    }
    FishFolder(const FishFolder&) = delete;
    FishFolder& operator=(const FishFolder&) = delete;

    // Fish/<file> as an archive of the named entries.
    void Archive(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries = {})
    {
        folder_.Write("Fish/.keep", "");
        PackWriter writer;
        for (const auto& [name, bytes] : entries) {
            Blob* blob = new Blob;
            blob->Assign(DWORD(bytes.size()), bytes.data());
            ASSERT_GE(writer.AddBlob(blob, name.c_str(), 1), 0);
        }
        if (entries.empty()) {
            Blob* blob = new Blob;
            blob->Assign(4, "mesh");
            writer.AddBlob(blob, "AQFish.m8", 0);
        }
        ASSERT_EQ(writer.Write((folder_ / ("Fish/" + file)).c_str(), true, false), 1) << file;
    }
    void Species(int id) { Archive("TW" + std::to_string(id) + ".vmf"); }
    std::string Write(const std::string& relative, const std::string& bytes) { return folder_.Write(relative, bytes); }
    const TempFolder& Folder() const { return folder_; }

private:
    TempFolder folder_;
    UserSettings savedSettings_;
    PathString savedBase_;
};

}  // namespace tw::test
