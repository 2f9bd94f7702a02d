// Inside the layer only: the instance registry. The listener is served only by PollInstanceRequests,
// which the owner's message loop calls, so requests reach window procedures on the window's thread.
#pragma once

#include "platform/win/instance_wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw::host {
// The registry folder, made (mode 0700) when missing; empty when it cannot be used safely (not a folder,
// a symbolic link, or owned by another user).
std::string InstanceFolder();

// Opens the listener (the window table does so when the first window is made); false when it cannot.
bool PublishInstance();
// Removes the socket and closes the listener and every request not yet answered.
void UnpublishInstance();
bool InstancePublished();

// Answers every complete pending request without waiting; returns how many were answered.
int PollInstanceRequests();
// Waits up to timeoutMs (negative: without limit) until a request may be pending; false on timeout or
// when nothing is published.
bool WaitInstanceRequests(int timeoutMs);

// How long a request to another instance waits for its answer (5 s; a description at most 1 s); tests
// shorten it. An instance that let a request time out is not asked again for 10 s.
void SetInstanceRequestTimeout(int milliseconds);

// Process ids of the other live instances, ascending; sockets of processes that are gone are removed.
std::vector<uint32_t> OtherInstances();
bool QueryInstance(uint32_t pid, wire::InstanceInfo* info);
bool SendToInstance(uint32_t pid, const wire::SendRequest& request, wire::Result* result);
bool ActOnInstance(uint32_t pid, const wire::ActionRequest& request, wire::Result* result);

// The window table's side: what this instance publishes, and the delivery of requests to its windows.
wire::InstanceInfo DescribeLocalWindows();
wire::Result DeliverSend(const wire::SendRequest& request);
wire::Result DeliverAction(const wire::ActionRequest& request);
}  // namespace tw::host
