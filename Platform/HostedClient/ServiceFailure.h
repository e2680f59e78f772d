#pragma once

// The failure that a reply with a failing status reports, as the ClientFailure kind of the part
// of the service that answered. Reads the body as the service writes its error records; any
// other body gives the plain HTTP failure.

#include <QByteArray>
#include <QList>

#include <utility>

namespace Platform {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

enum class HostedService { auth, rest, storage, functions };

[[noreturn]] void throwServiceFailure(HostedService service, int status, const HeaderList& headers,
                                      const QByteArray& body);

}   // namespace Platform
