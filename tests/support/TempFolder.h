// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, ending with "/".
    const std::string& Path() const { return m_path; }
    // Path() + relative, with "/" between.
    std::string operator/(const std::string& relative) const { return m_path + relative; }
    // Writes bytes to a file below the folder, making its parent folders; returns its full path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    // The whole file, or an empty string when it cannot be read.
    static std::string Read(const std::string& path);

private:
    std::string m_path;
};
