/*
 * Round-trips the binary format that carries window lists, requests and results between instances,
 * and checks that damaged bytes are turned down. A message is a fixed header followed by a
 * payload. The round trips pass through PayloadOf, which checks the header and hands on the
 * payload alone, as the decoders for lists, requests and results expect; DecodeHeader reads from
 * the first byte of the message. Tests that patch bytes depend on fixed offsets, so they must
 * change along with the layout.
 */
#include "platform/win/instance_wire.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wire = tw::host::wire;

namespace {
// The payload of a whole message after checking its header.
std::vector<uint8_t> PayloadOf(const std::vector<uint8_t>& message, wire::Op op)
{
    wire::Header header;
    // Uses EXPECT because gtest's ASSERT macros return without a value, which a function returning
    // a vector does not allow. The header's length counts the payload alone: a 28-byte message
    // with a 12-byte header states 16.
    EXPECT_TRUE(wire::DecodeHeader(message.data(), message.size(), &header));
    EXPECT_EQ(header.op, static_cast<uint16_t>(op));
    EXPECT_EQ(header.length, message.size() - wire::kHeaderSize);
    return std::vector<uint8_t>(message.begin() + wire::kHeaderSize, message.end());
}

wire::InstanceInfo TwoWindows()
{
    wire::InstanceInfo info;
    info.pid = 4321;
    info.runMode = 5;
    // The handles need more than 32 bits, so a codec that cut them down would turn 0x100000001
    // into 1 and fail the comparison. The windows refer to each other: the first has the second as
    // last active popup, the second has the first as owner.
    info.windows.push_back({0x100000001ull, 0x2a00001, 0, 0x100000002ull, 4321,
                            wire::kChild | wire::kVisible, "Marelune Tidewren Class", "Marelune Tidewren Demo"});
    info.windows.push_back({0x100000002ull, 0, 0x100000001ull, 0, 4321, wire::kPopup | wire::kOwnerLocal, "x", ""});
    return info;
}
}  // namespace

TEST(InstanceWire, ListReplyKeepsEveryField)
{
    wire::InstanceInfo sent = TwoWindows();
    std::vector<uint8_t> payload = PayloadOf(wire::EncodeListReply(sent), wire::Op::List);
    wire::InstanceInfo got;
    ASSERT_TRUE(wire::DecodeListReply(payload.data(), payload.size(), &got));
    EXPECT_EQ(got.pid, 4321u);
    EXPECT_EQ(got.runMode, 5);
    ASSERT_EQ(got.windows.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got.windows[i].handle, sent.windows[i].handle);
        EXPECT_EQ(got.windows[i].parent, sent.windows[i].parent);
        EXPECT_EQ(got.windows[i].owner, sent.windows[i].owner);
        EXPECT_EQ(got.windows[i].lastActivePopup, sent.windows[i].lastActivePopup);
        EXPECT_EQ(got.windows[i].flags, sent.windows[i].flags);
        EXPECT_EQ(got.windows[i].className, sent.windows[i].className);
        EXPECT_EQ(got.windows[i].title, sent.windows[i].title);
    }
}

TEST(InstanceWire, RequestsAndResultsRoundTrip)
{
    // The negative lparam, like the result of -90 further down, shows that signs survive the trip.
    wire::SendRequest send{0x100000007ull, 0x8005, 17, -3};
    std::vector<uint8_t> payload = PayloadOf(wire::EncodeSendRequest(send), wire::Op::Send);
    wire::SendRequest gotSend;
    ASSERT_TRUE(wire::DecodeSendRequest(payload.data(), payload.size(), &gotSend));
    EXPECT_EQ(gotSend.window, send.window);
    EXPECT_EQ(gotSend.message, send.message);
    EXPECT_EQ(gotSend.wparam, send.wparam);
    EXPECT_EQ(gotSend.lparam, send.lparam);

    wire::ActionRequest action{0x100000007ull, static_cast<uint32_t>(wire::Action::Show), 9};
    payload = PayloadOf(wire::EncodeActionRequest(action), wire::Op::Action);
    wire::ActionRequest gotAction;
    ASSERT_TRUE(wire::DecodeActionRequest(payload.data(), payload.size(), &gotAction));
    EXPECT_EQ(gotAction.action, action.action);
    EXPECT_EQ(gotAction.argument, 9);

    payload = PayloadOf(wire::EncodeResult(wire::Op::Send, {0, -90}), wire::Op::Send);
    wire::Result result;
    ASSERT_TRUE(wire::DecodeResult(payload.data(), payload.size(), &result));
    EXPECT_EQ(result.value, -90);
}

TEST(InstanceWire, LongTextsAreCutToTheLimit)
{
    wire::InstanceInfo sent;
    // Both texts exceed the limit, and the encoder shortens them instead of failing. It has to,
    // since the decoder refuses a text of kMaxText + 1 and one long title would then cost the
    // whole list.
    sent.windows.push_back({1, 0, 0, 0, 0, 0, std::string(400, 'c'), std::string(300, 't')});
    std::vector<uint8_t> payload = PayloadOf(wire::EncodeListReply(sent), wire::Op::List);
    wire::InstanceInfo got;
    ASSERT_TRUE(wire::DecodeListReply(payload.data(), payload.size(), &got));
    EXPECT_EQ(got.windows[0].className.size(), wire::kMaxText);
    EXPECT_EQ(got.windows[0].title.size(), wire::kMaxText);
}

TEST(InstanceWire, HeadersOfAnotherProtocolOrSizeAreRefused)
{
    std::vector<uint8_t> good = wire::EncodeListRequest();
    wire::Header header;
    ASSERT_TRUE(wire::DecodeHeader(good.data(), good.size(), &header));

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t width;
    };
    // Each case overwrites one header field of a good message. The copy takes the first width
    // bytes of value, the low ones on a little-endian machine: version 2 writes 02 00 at offset 4
    // and leaves the op at offset 6 alone.
    const Case cases[] = {
        {"magic", 0, 0x41414141u, 4},
        {"version", 4, 2, 2},
        {"length beyond the limit", 8, wire::kMaxPayload + 1, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, c.width);
        EXPECT_FALSE(wire::DecodeHeader(bad.data(), bad.size(), &header)) << c.what;
    }
    EXPECT_FALSE(wire::DecodeHeader(good.data(), wire::kHeaderSize - 1, &header));
}

TEST(InstanceWire, EveryTruncationOrExtensionOfAPayloadIsRefused)
{
    std::vector<uint8_t> list = PayloadOf(wire::EncodeListReply(TwoWindows()), wire::Op::List);
    std::vector<uint8_t> send = PayloadOf(wire::EncodeSendRequest({1, 2, 3, 4}), wire::Op::Send);
    std::vector<uint8_t> action = PayloadOf(wire::EncodeActionRequest({1, 2, 3}), wire::Op::Action);
    std::vector<uint8_t> result = PayloadOf(wire::EncodeResult(wire::Op::Action, {0, 1}), wire::Op::Action);
    // Only the stated size shrinks while the bytes beyond it stay in place, so reading too far
    // would not crash here; the return value has to tell.
    for (size_t size = 0; size < list.size(); ++size) {
        wire::InstanceInfo info;
        EXPECT_FALSE(wire::DecodeListReply(list.data(), size, &info)) << size;
    }
    for (size_t size = 0; size < send.size(); ++size) {
        wire::SendRequest request;
        EXPECT_FALSE(wire::DecodeSendRequest(send.data(), size, &request)) << size;
    }
    for (size_t size = 0; size < action.size(); ++size) {
        wire::ActionRequest request;
        EXPECT_FALSE(wire::DecodeActionRequest(action.data(), size, &request)) << size;
    }
    for (size_t size = 0; size < result.size(); ++size) {
        wire::Result decoded;
        EXPECT_FALSE(wire::DecodeResult(result.data(), size, &decoded)) << size;
    }
    // Even one zero byte after the last record is refused: the decoder must use up the payload
    // exactly.
    list.push_back(0);
    wire::InstanceInfo info;
    EXPECT_FALSE(wire::DecodeListReply(list.data(), list.size(), &info));
}

TEST(InstanceWire, ListRepliesWithTooManyWindowsLongOrNulTextsOrPaddingAreRefused)
{
    std::vector<uint8_t> payload = PayloadOf(wire::EncodeListReply(TwoWindows()), wire::Op::List);
    wire::InstanceInfo info;

    std::vector<uint8_t> many = payload;
    uint32_t count = wire::kMaxWindows + 1;
    std::memcpy(many.data() + 8, &count, 4);
    EXPECT_FALSE(wire::DecodeListReply(many.data(), many.size(), &info));

    // The first window's record starts at 16; its class length sits at 16 + 40.
    std::vector<uint8_t> longClass = payload;
    uint16_t length = wire::kMaxText + 1;
    std::memcpy(longClass.data() + 56, &length, 2);
    EXPECT_FALSE(wire::DecodeListReply(longClass.data(), longClass.size(), &info));

    std::vector<uint8_t> padded = payload;
    // Byte 12 lies between the window count, which fills 8 to 11, and the first record at 16. It
    // must be zero.
    padded[12] = 1;
    EXPECT_FALSE(wire::DecodeListReply(padded.data(), padded.size(), &info));

    std::vector<uint8_t> nul = payload;
    // The stored length stays at 23, so the text would claim 23 bytes yet end at once when read as
    // a C string.
    nul[16 + 48] = 0;  // the first byte of the class name
    EXPECT_FALSE(wire::DecodeListReply(nul.data(), nul.size(), &info));
}

TEST(InstanceWire, OnlyPlainValueMessagesCross)
{
    struct Case {
        uint32_t message;
        bool crosses;
    };
    // WM_NULL, WM_CLOSE, WM_USER and WM_APP + 5 may cross. WM_SETTEXT (0x000C) may not, as its
    // lparam is a pointer that means nothing in another process; nor may WM_DESTROY (0x0002).
    // 0x03FF is the last value below WM_USER and pins that edge.
    const Case cases[] = {{0x0000, true},  {0x0010, true},  {0x0400, true}, {0x8005, true},
                          {0x000C, false}, {0x0002, false}, {0x03FF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(wire::CrossesProcesses(c.message), c.crosses) << std::hex << c.message;
}
