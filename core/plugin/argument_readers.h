#pragma once

#include "contract/requests.h"
#include "core/session/session_options.h"

namespace zelvo {

// The session's options from the channel's typed arguments (contract/), which
// already hold the defaults of every key a call leaves out.

// "abrir": the options a mirror starts with.
SessionOptions sessionOptions(const contract::OpenMirrorRequest& request);

}  // namespace zelvo
