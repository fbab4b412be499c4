// The per-user registry of running instances: how FindWindow by class sees
// the top-level windows of this user's other Pelmora processes, and how
// SetForegroundWindow on such a window brings that process forward.
#pragma once

#include <string>
#include <string_view>

namespace dev::core::instances {

// Makes this process's top-level window of the class findable by the same
// user's other processes, for as long as this process lives.
void Publish(std::u16string_view className);

// Another live process of this user that published the class: its process
// id, or 0 when there is none.
int FindPeer(std::u16string_view className);

// Asks that process to come forward; true when it took the request.
bool BringForward(int peer);

// A descriptor that becomes readable when a peer asks this process to come
// forward, or -1 before anything was published.
int RequestDescriptor();

// Reads what is waiting on that descriptor; true when a peer asked this
// process to come forward.
bool TakeForwardRequest();

// Keeps the registry in this directory instead of the user's run-time
// directory (tests); an empty path goes back to the user's own.
void UseDirectory(std::string path);

}  // namespace dev::core::instances
