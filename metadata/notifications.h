// The notification sequence sent to the host's hook at the end of opening.
#pragma once

#include "protocol/stream_handle.h"

// Builds displayLine and sends the messages to handle->hook (non-zero).
void sendNotifications(StreamHandle* handle);
