/*
 * Turns requests and replies into bytes and back. Each encoder puts its fields through a Writer,
 * which fills in the header last; each payload decoder takes the same fields in the same order
 * through a Reader, which refuses to run past the end. An encoder and its decoder therefore have
 * to change together, in order, width and padding.
 */
#include "platform/win/instance_wire.h"

#include <cstring>

namespace tw::host::wire {
namespace {
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmUser = 0x0400;

// Fields go in the host's byte order (both ends are processes of one user on one machine); padding is zero.
class Writer {
public:
    // The header's 12 bytes are set aside at once, so fields are appended straight behind them and
    // Finish only writes over the start.
    explicit Writer(Op op) : m_bytes(kHeaderSize, 0) { m_op = static_cast<uint16_t>(op); }

    template <typename T>
    void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_bytes.insert(m_bytes.end(), raw, raw + sizeof(T));
    }
    void PutText(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }

    // The length counts what follows the header: a send request has 8 + 4 + 4 + 8 + 8 = 32 bytes.
    // The buffer is moved out, so a Writer makes one message.
    std::vector<uint8_t> Finish()
    {
        Header header;
        header.op = m_op;
        header.length = static_cast<uint32_t>(m_bytes.size() - kHeaderSize);
        // Copying each field to its own offset keeps the wire form independent of how the compiler
        // lays out Header.
        std::memcpy(&m_bytes[0], &header.magic, 4);
        std::memcpy(&m_bytes[4], &header.version, 2);
        std::memcpy(&m_bytes[6], &header.op, 2);
        std::memcpy(&m_bytes[8], &header.length, 4);
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
    uint16_t m_op = 0;
};

class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    template <typename T>
    bool Get(T* value)
    {
        // The offset never passes the size, so this subtraction cannot wrap. On failure neither
        // the value nor the offset changes.
        if (m_size - m_offset < sizeof(T))
            return false;
        std::memcpy(value, m_bytes + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return true;
    }
    bool GetText(size_t length, std::string* text)
    {
        if (m_size - m_offset < length)
            return false;
        text->assign(reinterpret_cast<const char*>(m_bytes + m_offset), length);
        m_offset += length;
        // Text with a zero byte inside is refused, as it would read shorter through c_str() than
        // its size says. The offset has moved on by then, so a caller has to give up on false.
        return text->find('\0') == std::string::npos;
    }
    bool AtEnd() const { return m_offset == m_size; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
};

// Longer text is cut by bytes, because DecodeListReply refuses a whole reply in which one text
// exceeds kMaxText.
std::string Bounded(const std::string& text) { return text.substr(0, kMaxText); }
}  // namespace

bool CrossesProcesses(uint32_t message)
{
    // Below 0x0400 only these two pass; WM_SETTEXT (0x000C), for one, whose lparam is a pointer,
    // does not.
    return message == kWmNull || message == kWmClose || message >= kWmUser;
}

std::vector<uint8_t> EncodeListRequest() { return Writer(Op::List).Finish(); }

std::vector<uint8_t> EncodeSendRequest(const SendRequest& request)
{
    Writer out(Op::Send);
    out.Put(request.window);
    out.Put(request.message);
    // Fills the gap after the 4-byte message so that wparam starts at payload offset 16, a
    // multiple of 8.
    out.Put(uint32_t(0));
    out.Put(request.wparam);
    out.Put(request.lparam);
    return out.Finish();
}

std::vector<uint8_t> EncodeActionRequest(const ActionRequest& request)
{
    Writer out(Op::Action);
    out.Put(request.window);
    out.Put(request.action);
    out.Put(request.argument);
    return out.Finish();
}

std::vector<uint8_t> EncodeListReply(const InstanceInfo& info)
{
    Writer out(Op::List);
    // Windows beyond the first kMaxWindows are left out, since the decoder refuses a larger count.
    size_t count = info.windows.size() < kMaxWindows ? info.windows.size() : kMaxWindows;
    out.Put(info.pid);
    out.Put(info.runMode);
    out.Put(static_cast<uint32_t>(count));
    out.Put(uint32_t(0));
    for (size_t i = 0; i < count; ++i) {
        const WindowInfo& window = info.windows[i];
        std::string className = Bounded(window.className);
        std::string title = Bounded(window.title);
        out.Put(window.handle);
        out.Put(window.parent);
        out.Put(window.owner);
        out.Put(window.lastActivePopup);
        out.Put(window.thread);
        out.Put(window.flags);
        // Both lengths come before both texts, so the decoder can check them against kMaxText
        // before it copies anything. They are taken after the cut and so match the bytes that
        // follow.
        out.Put(static_cast<uint16_t>(className.size()));
        out.Put(static_cast<uint16_t>(title.size()));
        out.Put(uint32_t(0));
        out.PutText(className);
        out.PutText(title);
    }
    return out.Finish();
}

std::vector<uint8_t> EncodeResult(Op op, const Result& result)
{
    Writer out(op);
    out.Put(result.status);
    out.Put(uint32_t(0));
    out.Put(result.value);
    return out.Finish();
}

bool DecodeHeader(const uint8_t* bytes, size_t size, Header* header)
{
    if (size < kHeaderSize)
        return false;
    std::memcpy(&header->magic, bytes, 4);
    std::memcpy(&header->version, bytes + 4, 2);
    std::memcpy(&header->op, bytes + 6, 2);
    std::memcpy(&header->length, bytes + 8, 4);
    // The length is bounded here, before a caller sizes a buffer by it. The header is filled in
    // even when the answer is false.
    return header->magic == kMagic && header->version == kVersion && header->length <= kMaxPayload;
}

bool DecodeSendRequest(const uint8_t* payload, size_t size, SendRequest* request)
{
    Reader in(payload, size);
    uint32_t padding = 0;
    // The && chain fixes the reading order and stops at the first field that is missing. AtEnd
    // then refuses surplus bytes, so only a payload of exactly 32 bytes passes.
    return in.Get(&request->window) && in.Get(&request->message) && in.Get(&padding) && padding == 0 &&
           in.Get(&request->wparam) && in.Get(&request->lparam) && in.AtEnd();
}

bool DecodeActionRequest(const uint8_t* payload, size_t size, ActionRequest* request)
{
    Reader in(payload, size);
    return in.Get(&request->window) && in.Get(&request->action) && in.Get(&request->argument) && in.AtEnd();
}

bool DecodeListReply(const uint8_t* payload, size_t size, InstanceInfo* info)
{
    Reader in(payload, size);
    uint32_t count = 0;
    uint32_t padding = 0;
    if (!in.Get(&info->pid) || !in.Get(&info->runMode) || !in.Get(&count) || !in.Get(&padding) || padding != 0 ||
        count > kMaxWindows)
        return false;
    // Windows left from an earlier use of info are dropped. If a later window turns out malformed,
    // those decoded before it stay in info, so its content counts only when the result is true.
    info->windows.clear();
    for (uint32_t i = 0; i < count; ++i) {
        WindowInfo window;
        uint16_t classLength = 0;
        uint16_t titleLength = 0;
        if (!in.Get(&window.handle) || !in.Get(&window.parent) || !in.Get(&window.owner) ||
            !in.Get(&window.lastActivePopup) || !in.Get(&window.thread) || !in.Get(&window.flags) ||
            !in.Get(&classLength) || !in.Get(&titleLength) || !in.Get(&padding) || padding != 0)
            return false;
        if (classLength > kMaxText || titleLength > kMaxText || !in.GetText(classLength, &window.className) ||
            !in.GetText(titleLength, &window.title))
            return false;
        info->windows.push_back(std::move(window));
    }
    return in.AtEnd();
}

bool DecodeResult(const uint8_t* payload, size_t size, Result* result)
{
    Reader in(payload, size);
    uint32_t padding = 0;
    return in.Get(&result->status) && in.Get(&padding) && padding == 0 && in.Get(&result->value) && in.AtEnd();
}

}  // namespace tw::host::wire
