#pragma once

// The user model's signal payloads, defined once among the app's signals.
#include "app/signals/UserSpeakingChanged.h"
#include "app/signals/UserUpdated.h"
