#pragma once

#include "Platform/Session/Session.h"

// A session whose answers the test sets and whose signals the test emits.
class FakeSession : public Platform::Session {
public:
    bool locked = false;
    bool screensaver = false;
    bool asleep = false;
    bool lid = false;
    int lidReads = 0;
    int watching = 0;

    bool screenIsLocked() override { return locked; }
    bool screensaverIsActive() override { return screensaver; }
    bool displayIsAsleep() override { return asleep; }
    bool lidIsClosed() override
    {
        ++lidReads;
        return lid;
    }
    void startWatching() override { ++watching; }
    void stopWatching() override { --watching; }
};
