#pragma once
// Keys our own sessions posted, so that input watchers can tell them from the user's.
// Keys are noted only while at least one watcher listens (a key posted while nobody
// listens must not hide a later key of the user). Thread-safe; entries expire after two
// seconds.

namespace x11 {

// A watcher begins or ends listening; the last one to end clears the notes.
void beginOwnKeyWatch();
void endOwnKeyWatch();

// Called by a posting session right before it sends the key.
void noteOwnKey(int keycode, bool down);
// True (and forgets the entry) when this key event was posted by us.
bool consumeOwnKey(int keycode, bool down);

} // namespace x11
