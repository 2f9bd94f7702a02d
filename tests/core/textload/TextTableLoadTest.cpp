/*
 * Checks where text tables are loaded from and which source wins: a loose text file, then the
 * archive compiled into the program, then an archive file. The fixture makes a temporary folder
 * the current one, and its archives and loose files compete there with the built-in resource.
 * Further tests cover a table's independence from its archive and the shared language tables,
 * which stay loaded for the rest of the process. The last test opens the built-in archive
 * directly.
 */
#include "core/TextTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PackWriter.h"
#include "core/PathString.h"
#include "tests/support/TempFolder.h"

namespace {

Blob* MakeBlob(const std::string& bytes)
{
    Blob* blob = new Blob;
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

// Runs the test inside a fresh current folder, where loose table files are looked for.
class TextTableLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(m_saved, sizeof m_saved));
        ASSERT_EQ(chdir(m_folder.Path().c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has already left the folder when
    // m_folder goes away.
    void TearDown() override { ASSERT_EQ(chdir(m_saved), 0); }

    // An archive file holding text tables, each "NAME.txt" with the value of entry 0001.
    std::string WriteArchive(const std::string& file, const std::vector<std::pair<std::string, std::string>>& tables)
    {
        PackWriter writer;
        for (const auto& [name, value] : tables)
            writer.AddBlob(MakeBlob("0001 " + value + "\r\n"), (name + ".txt").c_str(), 1);
        std::string path = m_folder / file;
        EXPECT_EQ(writer.Write(path.c_str(), true, false), 1);
        return path;
    }

    TempFolder m_folder;
    char m_saved[PATH_MAX];
};

TEST_F(TextTableLoad, LooseFileThenResourceThenArchiveFile)
{
    // System exists in every source with a different value in each, so the text found tells which
    // source was used. Help is in this archive file but not in the resource, which forces the fall
    // through to the file.
    WriteArchive("Language.vmf", {{"System", "from archive"}, {"Help", "help from archive"}});
    WriteArchive("Other.vmf", {{"System", "from other archive"}});
    m_folder.Write("System.txt", "0001 loose\n");
    const std::string language = m_folder / "Language";

    struct Case {
        const char* what;
        std::string archive;
        const char* name;
        bool tryLoose;
        const char* value;  // null: nothing loads
    };
    // The archive's own name picks the resource: "Language" has one, "Other" does not. The names
    // also vary in form: an archive path may lack an extension or carry another one, and a table
    // name may already end in ".txt".
    const Case cases[] = {
        {"loose file first", language, "System", true, "loose"},
        {"resource before the archive file", language, "System", false, "from resource"},
        {"archive file when the resource lacks the entry", language, "Help", true, "help from archive"},
        {"archive file without a resource of its name", m_folder / "Other", "System.txt", false, "from other archive"},
        {"extension forced to vmf", m_folder / "Other.dat", "System", false, "from other archive"},
        {"folder part of the name ignored in archives", language, "sub\\Help", false, "help from archive"},
        {"nothing anywhere", language, "Info", true, nullptr},
        {"no archive path", "", "Info", true, nullptr},
    };
    for (const Case& c : cases) {
        TextTable table;
        bool loaded = table.Load(c.archive.empty() ? nullptr : c.archive.c_str(), c.name, c.tryLoose);
        EXPECT_EQ(loaded, c.value != nullptr) << c.what;
        if (c.value)
            EXPECT_STREQ(table.Find(1), c.value) << c.what;
        else
            EXPECT_EQ(table.Count(), 0) << c.what;
    }
}

TEST_F(TextTableLoad, TableOutlivesTheArchiveItCameFrom)
{
    std::string path = WriteArchive("Gui.vmf", {{"GUIText", "Open"}});
    TextTable table;
    {
        PackFile archive;
        ASSERT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, true));
        ASSERT_TRUE(table.LoadFromArchive(&archive, "GUIText", false));
        EXPECT_FALSE(TextTable().LoadFromArchive(&archive, "GUIHint", false));
    }
    // The archive was destroyed at the end of the block above, so the table must hold its own copy
    // of the text.
    EXPECT_STREQ(table.Find(1), "Open");
    PackFile closed;
    EXPECT_FALSE(TextTable().LoadFromArchive(&closed, "GUIText", false));
    m_folder.Write("GUIText.txt", "0001 Loose\n");
    // A closed archive does not matter when a loose file is allowed and found. The load also
    // replaces the table's earlier contents.
    EXPECT_TRUE(table.LoadFromArchive(&closed, "GUIText", true));
    EXPECT_STREQ(table.Find(1), "Loose");
}

TEST_F(TextTableLoad, LanguageTablesLoadOnceFromTheProgramFolder)
{
    PathString savedBase;
    savedBase.Set(g_BaseFolder.path);
    g_BaseFolder.Set(m_folder.Path().c_str());
    // This first lookup loads the table. The base folder has no System.txt yet, so the text comes
    // from the resource; writing the loose file any earlier would change the result.
    EXPECT_STREQ(GetSystemText(2), "second");  // the program's resource
    m_folder.Write("System.txt", "0001 loose\n");
    EXPECT_STREQ(GetSystemText(1), "from resource") << "a loaded table is not loaded again";
    EXPECT_EQ(GetSystemText(9999), nullptr);
    // Table 1 is Info, which has no source yet. It loads below once Info.txt exists.
    EXPECT_FALSE(LoadLanguageTable(1));
    EXPECT_FALSE(LoadLanguageTable(3));
    EXPECT_FALSE(LoadLanguageTable(-1));
    m_folder.Write("Info.txt", "0007 info\n");
    EXPECT_TRUE(LoadLanguageTable(1)) << "a table that failed is tried again";
    EXPECT_STREQ(g_LanguageTables[1].Find(7), "info");
    // The base folder is global, so it is put back for later tests. The checks above are all
    // EXPECT, which lets a failing run still get here.
    g_BaseFolder.Set(savedBase.path);
}

}  // namespace

namespace {

TEST(PackFileResource, OpensTheArchiveCompiledIntoTheProgram)
{
    PackFile archive;
    // Both this name and the entry name below differ in case from the usual spelling, so neither
    // lookup may depend on case.
    ASSERT_TRUE(archive.Open("LANGUAGE.vmf", PackFile::Resource, nullptr, false));
    // The built-in archive holds just the System table, which is why Help is not found in it by
    // the loading tests.
    EXPECT_EQ(archive.Count(), 1);
    Blob* text = archive.ReadEntry("system.TXT");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(text->data), text->size).find("0001 from resource"), std::string::npos);
    PackFile forced("Language.dat", PackFile::Resource);
    EXPECT_TRUE(forced.IsOpen()) << "the constructor forces the vmf extension";
    // A failed Open also closes the archive that was open before.
    EXPECT_FALSE(archive.Open("Missing.vmf", PackFile::Resource, nullptr, false));
    EXPECT_FALSE(archive.IsOpen());
}

}  // namespace
