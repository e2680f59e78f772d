#pragma once

// The classification of the hosted service's client failures into the cloud error the user sees.

#include "Kit/Cloud/CloudError.h"
#include "Platform/HostedClient/ClientFailure.h"

#include <exception>

namespace ClientError {

using Platform::ClientError::Auth;
using Platform::ClientError::Database;
using Platform::ClientError::Function;
using Platform::ClientError::Http;
using Platform::ClientError::Storage;
using Platform::ClientError::Transport;

// Any failure of a hosted operation as the cloud error to throw: the service's kinds above in
// their order of precedence, then CloudError::from for everything else.
[[nodiscard]] CloudError cloudError(std::exception_ptr error);

}   // namespace ClientError
