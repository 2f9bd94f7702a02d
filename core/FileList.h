// The entries of a folder as a list of plain named members; folders carry a trailing backslash.
#pragma once

#include "core/NamedList.h"

class FileList : public NamedList {
public:
    // Lists the entries matching pattern (a folder and a wildcard mask) in place of the members held:
    // order > 0 ascending, < 0 descending by name ignoring case, 0 as found; with foldersOnly, files
    // are left out. "." and ".." stay (as ".\" and "..\"). Returns the number of members.
    int ScanFolder(const char* pattern, int order, bool foldersOnly);

    // Add a new member named name: at the end, before the first member that sorts after it, or
    // before the first member that sorts before it; equal names go after the ones already there.
    NamedObject* Append(const char* name);
    NamedObject* InsertAscending(const char* name);
    NamedObject* InsertDescending(const char* name);
};
