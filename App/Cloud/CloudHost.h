#pragma once

// The windows the cloud coordinator opens and closes as the account's state moves: the sign-in
// window, the one-time petting guide, the settings window and the pet's panel. The application
// gives its own; tests give a recording one, so that the coordinator runs without windows.

class Account;

class CloudHost {
public:
    virtual ~CloudHost() = default;

    // Builds the sign-in window on first use and brings it and the application forward.
    virtual void showSignIn(Account& account) = 0;
    virtual void closeSignIn() = 0;
    // The guide keeps its own once-ever flag; this only asks.
    virtual void showGuideOnce() = 0;
    virtual void closeGuide() = 0;
    virtual void closeSettings() = 0;
    // The pet's panel may be on screen (it is, while the pet is meant to show), or is taken off
    // the screen at once. Nothing before the panel exists.
    virtual void showPet() = 0;
    virtual void hidePet() = 0;
};
