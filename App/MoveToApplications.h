#pragma once

// The offer to move the application into the applications folder. It is made only for builds
// that update themselves from a feed, which no Linux build does, so it is never made here.

namespace MoveToApplications {

// True only when a move has started and the application is about to quit; never, here.
[[nodiscard]] inline bool offerIfNeeded()
{
    return false;
}

}   // namespace MoveToApplications
