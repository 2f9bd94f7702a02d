// vmftool: packs files into an archive, lists, extracts and prints its entries.
//   vmftool pack OUT.vmf FILE...
//   vmftool list ARCHIVE.vmf
//   vmftool extract ARCHIVE.vmf FOLDER
//   vmftool cat ARCHIVE.vmf ENTRY
// Every failure prints one line on standard error and ends with a non-zero status.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "core/PackWriter.h"
#include "platform/win/files.h"
#include "platform/win/filetime.h"

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vmftool: %s\n", message.c_str());
    return 1;
}

int Usage()
{
    return Fail("usage: vmftool pack OUT.vmf FILE... | list ARCHIVE | extract ARCHIVE FOLDER | cat ARCHIVE ENTRY");
}

std::string EntryName(const PackEntry& entry)
{
    return std::string(entry.name, strnlen(entry.name, PackNameSize));
}

// The archive is read whole and opened from memory, so that one whose file was renamed after it was
// written with a header name can still be looked into.
struct Archive {
    bool Open(const char* path)
    {
        DataStream file;
        if (!file.Open(path, DataStream::kFile))
            return false;
        bytes.reset(file.ReadAll());
        return bytes && pack.Open(nullptr, PackFile::Memory, bytes.get(), false);
    }

    std::unique_ptr<Blob> bytes;  // outlives the archive read from it
    PackFile pack;
};

int Pack(int count, char** files, const char* out)
{
    PackWriter writer;
    for (int i = 0; i < count; ++i)
        if (writer.AddFile(files[i], nullptr, 1) < 0)
            return Fail(std::string("cannot read ") + files[i]);
    if (!writer.Write(out, false, false))
        return Fail(std::string("cannot write ") + out);
    return 0;
}

int List(PackFile& archive)
{
    for (int i = 1; i <= archive.Count(); ++i) {
        const PackEntry* entry = archive.EntryAt(i);
        SYSTEMTIME t = {};
        FileTimeToSystemTime(&entry->time, &t);
        std::printf("%-22s %-6s %10u %04u-%02u-%02u %02u:%02u:%02u\n", EntryName(*entry).c_str(),
                    entry->packed ? "packed" : "raw", entry->rawSize, t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond);
    }
    return 0;
}

int Extract(PackFile& archive, const char* folder)
{
    // Every name is checked before anything is written, so a refused archive leaves the folder alone.
    for (int i = 1; i <= archive.Count(); ++i) {
        const PackEntry* entry = archive.EntryAt(i);
        if (!PackFile::IsPlainName(entry->name, PackNameSize))
            return Fail("refused entry name \"" + EntryName(*entry) + "\"");
    }
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder, nullptr))
        return Fail(std::string("cannot make folder ") + folder);
    if (!archive.ExtractAll(folder))
        return Fail(std::string("cannot extract every entry into ") + folder);
    return 0;
}

int Cat(PackFile& archive, const char* name)
{
    int index = archive.FindEntry(name);
    if (!index)
        return Fail(std::string("no entry ") + name);
    Blob* bytes = archive.ReadEntryAt(index);
    if (!bytes)
        return archive.EntryAt(index)->rawSize == 0 ? 0 : Fail(std::string("broken entry ") + name);
    if (std::fwrite(bytes->data, 1, bytes->size, stdout) != bytes->size || std::fflush(stdout) != 0)
        return Fail("cannot write to standard output");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    if (command == "pack")
        return argc >= 4 ? Pack(argc - 3, argv + 3, argv[2]) : Usage();
    bool known = (command == "list" && argc == 3) || ((command == "extract" || command == "cat") && argc == 4);
    if (!known)
        return Usage();
    Archive file;
    if (!file.Open(argv[2]))
        return Fail(std::string("not a readable archive: ") + argv[2]);
    if (command == "list")
        return List(file.pack);
    if (command == "extract")
        return Extract(file.pack, argv[3]);
    return Cat(file.pack, argv[3]);
}
