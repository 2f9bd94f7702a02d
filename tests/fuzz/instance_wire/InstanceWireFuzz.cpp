// Whatever another process sends: every decoder must refuse or accept it without reading out of bounds,
// and what it accepts must encode back to the same bytes.
#include "platform/win/instance_wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace wire = tw::host::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wire::Header header;
    if (!wire::DecodeHeader(data, size, &header) || size - wire::kHeaderSize < header.length)
        return 0;
    const uint8_t* payload = data + wire::kHeaderSize;
    std::vector<uint8_t> whole(data, data + wire::kHeaderSize + header.length);
    wire::InstanceInfo info;
    wire::SendRequest send;
    wire::ActionRequest action;
    wire::Result result;
    switch (static_cast<wire::Op>(header.op)) {
    case wire::Op::List:
        if (wire::DecodeListReply(payload, header.length, &info) && wire::EncodeListReply(info) != whole)
            std::abort();
        break;
    case wire::Op::Send:
        if (wire::DecodeSendRequest(payload, header.length, &send) && wire::EncodeSendRequest(send) != whole)
            std::abort();
        break;
    case wire::Op::Action:
        if (wire::DecodeActionRequest(payload, header.length, &action) && wire::EncodeActionRequest(action) != whole)
            std::abort();
        break;
    }
    if (wire::DecodeResult(payload, header.length, &result) && header.length != 16)
        std::abort();
    return 0;
}
