/*
 * Drives the tool named by TW_VMFTOOL through the shell and judges it by exit status, both outputs
 * and the files left on disk. One test packs generated files and gets them back by extract, list
 * and cat; another goes through failing calls. The last builds small archives byte by byte, to
 * carry entry names that extraction has to refuse.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

// status is the exit code, or -1 when the tool did not end normally.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs vmftool with the arguments (each quoted for the shell), capturing both outputs.
ToolRun Tool(const TempFolder& folder, const std::vector<std::string>& args)
{
    std::string command = TW_VMFTOOL;
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " >'" + (folder / ".out") + "' 2>'" + (folder / ".err") + "'";
    int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempFolder::Read(folder / ".out"), TempFolder::Read(folder / ".err")};
    // The capture files lie in the test's folder and would otherwise turn up in a later FilesIn of
    // it.
    std::filesystem::remove(folder / ".out");
    std::filesystem::remove(folder / ".err");
    return run;
}

// The same size and seed give the same bytes, so the expected contents are generated again at
// comparison instead of being kept.
std::string Bytes(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the noise takes the high byte. Bytes 0 to 4095
        // are text with each letter 13 times in a row, 4096 to 8191 are noise, and so on in turn.
        x = x * 1103515245u + 12345u;
        // Stretches of noise between stretches of text, so the coder sees both.
        s[i] = (i / 4096) % 2 ? char(x >> 24) : char('A' + (i / 13) % 26);
    }
    return s;
}

// Paths are relative to the folder and sorted, since directory iteration has no fixed order.
// Subfolders are listed as well as files.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VmfTool, PackThenExtractGivesBackEverySize)
{
    TempFolder folder;
    // An empty file, tiny ones, sizes around 40, 4096 and 65536, and 20 MiB at the end, which is
    // the 20971520 looked for in the listing.
    const size_t sizes[] = {0, 1, 2, 3, 39, 40, 41, 4095, 4096, 65535, 65536, 65537, 1000000, 20u << 20};
    std::vector<std::string> args = {"pack", folder / "all.vmf"};
    std::vector<std::string> names;
    for (size_t size : sizes) {
        std::string name = "f" + std::to_string(size) + ".bin";
        folder.Write("in/" + name, Bytes(size, uint32_t(size)));
        args.push_back(folder / ("in/" + name));
        names.push_back(name);
    }
    ToolRun pack = Tool(folder, args);
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(pack.err, "");

    ToolRun extract = Tool(folder, {"extract", folder / "all.vmf", folder / "out"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    // Sorted as text to match FilesIn, so f1000000.bin comes before f2.bin.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesIn(folder / "out"), names);
    for (size_t size : sizes) {
        std::string name = "f" + std::to_string(size) + ".bin";
        // A plain truth check, because EXPECT_EQ would print both contents on failure, up to 20
        // MiB each.
        EXPECT_TRUE(TempFolder::Read(folder / ("out/" + name)) == Bytes(size, uint32_t(size))) << name;
    }

    ToolRun list = Tool(folder, {"list", folder / "all.vmf"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), long(std::size(sizes)));
    EXPECT_NE(list.out.find("f20971520.bin"), std::string::npos);
    EXPECT_NE(list.out.find("20971520"), std::string::npos);
    EXPECT_NE(list.out.find("packed"), std::string::npos);

    // Asked for in capitals, to show that names are found regardless of case.
    ToolRun cat = Tool(folder, {"cat", folder / "all.vmf", "F65537.BIN"});
    ASSERT_EQ(cat.status, 0) << cat.err;
    EXPECT_TRUE(cat.out == Bytes(65537, 65537));
    ToolRun catEmpty = Tool(folder, {"cat", folder / "all.vmf", "f0.bin"});
    EXPECT_EQ(catEmpty.status, 0) << catEmpty.err;
    EXPECT_EQ(catEmpty.out, "");
}

TEST(VmfTool, ErrorsGiveOneLineAndAFailingStatus)
{
    TempFolder folder;
    folder.Write("a.txt", "alpha");
    // Begins with the same byte as the archives from ArchiveOfNames, so the refusal cannot rest on
    // that byte.
    folder.Write("broken.vmf", "\x50 not an archive at all");
    ASSERT_EQ(Tool(folder, {"pack", folder / "ok.vmf", folder / "a.txt"}).status, 0);

    const std::vector<std::vector<std::string>> failing = {
        {},
        {"list"},
        {"frobnicate", folder / "ok.vmf"},
        {"list", folder / "missing.vmf"},
        {"list", folder / "broken.vmf"},
        {"extract", folder / "broken.vmf", folder / "x"},
        {"cat", folder / "ok.vmf", "b.txt"},
        {"cat", folder / "missing.vmf", "a.txt"},
        {"pack", folder / "new.vmf", folder / "missing.txt"},
        {"pack", folder / "no/such/folder/new.vmf", folder / "a.txt"},
    };
    for (const auto& args : failing) {
        ToolRun run = Tool(folder, args);
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_NE(run.status, 0) << shown;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    // A failed extract creates no folder and a failed pack leaves no archive behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder / "new.vmf"));
}

// An archive with a raw directory (stored size = raw size) holding entries of the given names.
std::string ArchiveOfNames(const std::vector<std::string>& names)
{
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string dir(40, '\0');
    // The count is written as a single byte, so the helper serves at most 255 names.
    dir[24] = char(names.size());
    std::string data;
    for (const std::string& name : names) {
        std::string record(40, '\0');
        // The replacement keeps the record at 40 bytes as long as the name fits before offset 28,
        // where the data offset goes.
        record.replace(0, name.size(), name);
        record.replace(28, 4, u32(uint32_t(data.size())));
        dir += record;
        // A four-byte length and two characters make 6 bytes, so the second entry starts at offset
        // 6. For two names the directory is 40 + 2 * 40 = 120 bytes, written as both sizes below.
        data += u32(2) + "hi";
    }
    return "\x50" + u32(uint32_t(dir.size())) + u32(uint32_t(dir.size())) + dir + data;
}

TEST(VmfTool, ExtractNeverWritesOutsideTheFolder)
{
    for (const char* bad : {"..\\up.txt", "../up.txt", "/abs.txt", "sub\\in.txt", "C:drive.txt", ".."}) {
        TempFolder folder;
        folder.Write("evil.vmf", ArchiveOfNames({"fine.txt", bad}));
        // Extraction goes one level below box, so a file climbing out with .. would land in box
        // and show in the listing.
        std::filesystem::create_directory(folder / "box");
        ToolRun run = Tool(folder, {"extract", folder / "evil.vmf", folder / "box/out"});
        EXPECT_NE(run.status, 0) << bad;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
        // fine.txt must be missing too: one bad name stops the extraction before anything is
        // written, even the out folder.
        EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"box", "evil.vmf"})) << bad;
    }
}

}  // namespace
