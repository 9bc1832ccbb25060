#pragma once
// Whether the program is set to start when the user logs in, as the desktop reports it.

enum class LoginItemStatus {
    notRegistered,    // no entry of ours, or ours switched off
    enabled,          // an entry of ours that the session starts
    requiresApproval, // waiting for the user's approval (never on an XDG desktop)
    notFound,         // the program's own location cannot be determined
};
