// Inside the layer only: the meeting point of the message queue (message.cpp) and the host's event
// source (events.cpp, over SDL).
#pragma once

#include "platform/win/message.h"

#include <string>

namespace tw::host {

// The queue's side.
// A message stamped with the time and the cursor position.
MSG MakeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Appends a message made from host input; returns the serial kept in its lPrivate.
DWORD QueueInput(const MSG& message);
// The text typed by the key-down with that serial, for TranslateMessage.
void AttachText(DWORD serial, const std::string& utf8);
// Drops the queued messages and timers of a window that is being destroyed.
void ForgetWindowMessages(HWND window);

// The event source's side.
// Turns every pending host event into messages (sent ones are delivered at once) and makes the messages
// that are due without an event (the end of a user resize, a foreign parent's new size).
void PumpHostEvents();
// Waits at most the given milliseconds for a host event or a wake-up.
void WaitHostEvents(int milliseconds);
// Ends a WaitHostEvents early; callable from any thread.
void WakeHostWait();
// Whether this is the thread that pumps the host's events (true before any pump).
bool OnLoopThread();
// Milliseconds until the source has a message to make without an event (a resize ending), else -1.
int HostEventDeadline();

}  // namespace tw::host
