// Other running instances of the program. Each instance with a window listens on a socket in the user's
// runtime folder ($XDG_RUNTIME_DIR/tidewren/, else /tmp/tidewren-UID/), named by its process id; the
// window queries of window.h read the windows that other instances publish there, and SendMessageA and the
// activation calls reach them through it. Requests are answered only to processes of the same user.
#pragma once

namespace tw {
// The run mode this instance shows to the others (0 until set).
void SetInstanceRunMode(int runMode);
}  // namespace tw
