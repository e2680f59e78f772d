#pragma once

// Whether this program may use a camera, and asking for it where the system asks.
// Promise: outside a sandbox there is no prompt: authorised when a video device opens, denied when
// video devices exist but none can be opened for lack of rights (EACCES or EPERM: the user is not
// in the video group), authorised otherwise (no device is the camera's own failure, not a refusal).
// Inside a sandbox (Flatpak) the desktop portal's camera request decides, and until it has
// answered the status is not determined. request() calls its answer exactly once, on the main
// thread, on a later turn of the event loop; a portal that is missing, fails or has not answered
// within requestTimeout counts as a refusal. Never throws.
// openPrivacySettings() opens the camera page of GNOME's settings (or its privacy page, where the
// camera has no page of its own) on a GNOME or Unity desktop that has them; elsewhere it returns
// false.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Platform {

class CameraAccess : public QObject {
    Q_OBJECT
public:
    enum class Status { notDetermined, authorised, denied, restricted };
    using Answer = std::function<void(bool granted)>;

    static constexpr std::chrono::seconds requestTimeout{300};   // the user is answering a dialog

    explicit CameraAccess(QObject* parent = nullptr);
    // `root` stands for the file system's root (its dev folder and the sandbox's .flatpak-info);
    // `portalService` is the desktop portal's name on the session bus.
    CameraAccess(QString root, QString portalService, QObject* parent = nullptr);
    ~CameraAccess() override;

    [[nodiscard]] virtual Status status() const;
    virtual void request(Answer answer);
    // Opens the desktop's privacy settings for the camera where one is known; returns whether it
    // could ask for them.
    virtual bool openPrivacySettings();

private:
    [[nodiscard]] bool sandboxed() const;
    void askPortal(const std::function<void(bool)>& once);

    QString m_root;
    QString m_portalService;
    std::optional<bool> m_portalAnswer;   // kept for the life of the process, as the portal keeps it
    int m_requests = 0;
};

}   // namespace Platform
