#pragma once

// Whether this program may use a camera, and asking for it where the system asks.
// Promise: outside a sandbox there is no prompt: authorised when a video device opens, denied when
// video devices exist but none can be opened for lack of rights (EACCES or EPERM: the user is not
// in the video group), authorised otherwise (no device is the camera's own failure, not a refusal).
// Inside a sandbox (Flatpak) the desktop portal's camera request decides, and until it has
// answered the status is not determined. request() calls its answer exactly once, on the main
// thread, on a later turn of the event loop. Never throws.

#include <QObject>

#include <functional>

namespace Platform {

class CameraAccess : public QObject {
    Q_OBJECT
public:
    enum class Status { notDetermined, authorised, denied, restricted };
    using Answer = std::function<void(bool granted)>;

    explicit CameraAccess(QObject* parent = nullptr);
    ~CameraAccess() override;

    [[nodiscard]] virtual Status status() const;
    virtual void request(Answer answer);
    // Opens the desktop's privacy settings for the camera where one is known; returns whether it
    // could ask for them.
    virtual bool openPrivacySettings();
};

}   // namespace Platform
