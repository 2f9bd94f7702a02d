// Inside the layer only: the messages that running instances exchange over their sockets. Every message
// is a 12-byte header {magic, version, operation, payload length} and its payload; a request is answered
// by one reply with the same operation. Both ends check every length before reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::host::wire {

constexpr uint32_t kMagic = 0x52495754u;  // "TWIR"
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kMaxPayload = 64 * 1024;
constexpr size_t kMaxWindows = 256;
constexpr size_t kMaxText = 260;

enum class Op : uint16_t { List = 1, Send = 2, Action = 3 };

struct Header {
    uint32_t magic = kMagic;
    uint16_t version = kVersion;
    uint16_t op = 0;
    uint32_t length = 0;
};

// WindowInfo::flags.
constexpr uint32_t kChild = 0x1;        // WS_CHILD: parent is the parent, else the owner
constexpr uint32_t kParentLocal = 0x2;  // parent is a window of the same instance (else another program's)
constexpr uint32_t kOwnerLocal = 0x4;
constexpr uint32_t kMinimised = 0x8;
constexpr uint32_t kVisible = 0x10;
constexpr uint32_t kPopup = 0x20;  // WS_POPUP: its owner counts as its parent

// One window as its own instance describes it; handles are that instance's handle values.
struct WindowInfo {
    uint64_t handle = 0;
    uint64_t parent = 0;
    uint64_t owner = 0;
    uint64_t lastActivePopup = 0;
    uint32_t thread = 0;
    uint32_t flags = 0;
    std::string className;
    std::string title;
};

struct InstanceInfo {
    uint32_t pid = 0;
    int32_t runMode = 0;
    std::vector<WindowInfo> windows;
};

struct SendRequest {
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

enum class Action : uint32_t { Show = 1, BringToTop = 2, SetForeground = 3 };

struct ActionRequest {
    uint64_t window = 0;
    uint32_t action = 0;
    int32_t argument = 0;  // the ShowWindow command
};

enum class Status : uint32_t { Ok = 0, NoWindow = 1, Refused = 2 };

struct Result {
    uint32_t status = 0;
    int64_t value = 0;
};

// Only messages that carry plain values may cross: a pointer from another process means nothing here.
bool CrossesProcesses(uint32_t message);

// Whole messages, header included.
std::vector<uint8_t> EncodeListRequest();
std::vector<uint8_t> EncodeSendRequest(const SendRequest& request);
std::vector<uint8_t> EncodeActionRequest(const ActionRequest& request);
std::vector<uint8_t> EncodeListReply(const InstanceInfo& info);
std::vector<uint8_t> EncodeResult(Op op, const Result& result);

// A header of this protocol's magic and version with a payload within kMaxPayload.
bool DecodeHeader(const uint8_t* bytes, size_t size, Header* header);
// Payload decoders: false unless the payload has exactly the expected form (zero padding included).
bool DecodeSendRequest(const uint8_t* payload, size_t size, SendRequest* request);
bool DecodeActionRequest(const uint8_t* payload, size_t size, ActionRequest* request);
bool DecodeListReply(const uint8_t* payload, size_t size, InstanceInfo* info);
bool DecodeResult(const uint8_t* payload, size_t size, Result* result);

}  // namespace tw::host::wire
