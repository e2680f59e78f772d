/*
 * Grants camera access unconditionally: the status is authorised, a request is answered with true,
 * and no settings page is opened. Subclasses can override all three.
 */
#include "Platform/Camera/CameraAccess.h"

#include <QTimer>

namespace Platform {

CameraAccess::CameraAccess(QObject* parent) : QObject(parent) {}

CameraAccess::~CameraAccess() = default;

CameraAccess::Status CameraAccess::status() const
{
    return Status::authorised;
}

void CameraAccess::request(Answer answer)
{
    // A zero timer answers after request() has returned. With this object as context, destroying
    // it first drops the answer.
    QTimer::singleShot(0, this, [answer = std::move(answer)] {
        if (answer)
            answer(true);
    });
}

bool CameraAccess::openPrivacySettings()
{
    return false;
}

}   // namespace Platform
