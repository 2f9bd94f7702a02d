/*
 * Makes a uniquely named folder, reads and writes files for tests, and deletes the folder with its
 * contents on destruction.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place, so the string itself becomes the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tidewren-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made)
        ADD_FAILURE() << "cannot make a temporary folder";
    m_path = pattern + "/";
}

TempFolder::~TempFolder()
{
    // Passing an error code keeps remove_all from throwing file system errors out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path full = m_path + relative;
    std::filesystem::create_directories(full.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the path is returned.
    std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempFolder::Read(const std::string& path)
{
    // A missing file reads as empty, which lets callers poll for one not yet created.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
