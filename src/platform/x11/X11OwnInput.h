#pragma once
// Keys our own sessions posted, so that input watchers can tell them from the user's.
// Thread-safe; entries expire after two seconds.

namespace x11 {

// Called by a posting session right before it sends the key.
void noteOwnKey(int keycode, bool down);
// True (and forgets the entry) when this key event was posted by us.
bool consumeOwnKey(int keycode, bool down);

} // namespace x11
