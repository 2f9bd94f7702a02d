/*
 * Keeps one process-wide ordered map from window handles to entries, both for this process's own
 * windows and for proxies of windows in other instances. Both kinds draw numbers from one counter,
 * so only an entry's remote flag tells them apart. Additions and removals take the mutex, as does
 * the one lookup meant for other threads; the remaining lookups read without it and belong on the
 * thread that changes the table.
 */
#include "platform/win/window_table.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tw::host {
namespace {
constexpr uint64_t kFirstHandle = uint64_t(1) << 32;
static_assert(sizeof(HWND) == 8, "window handles carry 64-bit values");

struct Table {
    std::mutex mutex;  // held while entries are added or removed, and by lookups from other threads
    uint64_t next = kFirstHandle;
    std::map<uint64_t, WindowEntry> entries;  // ordered by handle, so by creation
};

Table& TheTable()
{
    static Table table;
    return table;
}

uint64_t Key(HWND window) { return reinterpret_cast<uint64_t>(window); }
HWND Handle(uint64_t key) { return reinterpret_cast<HWND>(key); }
}  // namespace

HWND AddLocalWindow(WindowEntry entry)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint64_t key = table.next++;
    entry.remote = false;
    table.entries.emplace(key, std::move(entry));
    return Handle(key);
}

// The pointer survives changes to other entries, because a std::map does not move its nodes; it
// dangles once its own entry is removed or pruned.
WindowEntry* FindWindowEntry(HWND window)
{
    Table& table = TheTable();
    auto found = table.entries.find(Key(window));
    return found == table.entries.end() ? nullptr : &found->second;
}

bool IsLocalWindowHandle(HWND window)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.entries.find(Key(window));
    return found != table.entries.end() && !found->second.remote;
}

void RemoveWindowEntry(HWND window)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.entries.erase(Key(window));
}

std::vector<HWND> LocalWindows()
{
    std::vector<HWND> windows;
    for (const auto& [key, entry] : TheTable().entries)
        if (!entry.remote)
            windows.push_back(Handle(key));
    return windows;
}

std::vector<HWND> LocalTopLevelWindows()
{
    std::vector<HWND> windows;
    for (HWND window : LocalWindows()) {
        const WindowEntry& entry = *FindWindowEntry(window);
        if (!entry.destroying && (!(entry.style & WS_CHILD) || !FindWindowEntry(entry.parent)))
            windows.push_back(window);
    }
    return windows;
}

// A pair of pid and remoteHandle keeps its handle while its entry lives; after pruning, the same
// pair gets a new number.
HWND ProxyFor(uint32_t pid, uint64_t remoteHandle)
{
    Table& table = TheTable();
    for (const auto& [key, entry] : table.entries)
        if (entry.remote && entry.pid == pid && entry.remoteHandle == remoteHandle)
            return Handle(key);
    WindowEntry proxy;
    proxy.remote = true;
    proxy.pid = pid;
    proxy.remoteHandle = remoteHandle;
    std::lock_guard<std::mutex> lock(table.mutex);
    uint64_t key = table.next++;
    table.entries.emplace(key, proxy);
    return Handle(key);
}

void PruneProxies(uint32_t pid, const std::vector<uint64_t>& listed)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // With proxies for 5 and 6 and a list of 5 and 7, 6 is dropped and 7 is not added; an empty
    // list drops every proxy of pid.
    std::erase_if(table.entries, [&](const auto& item) {
        const WindowEntry& entry = item.second;
        return entry.remote && entry.pid == pid &&
               std::find(listed.begin(), listed.end(), entry.remoteHandle) == listed.end();
    });
}

// Compares the number alone, so a handle whose entry is gone still passes.
bool IsTableHandle(HWND window) { return Key(window) >= kFirstHandle; }

}  // namespace tw::host
