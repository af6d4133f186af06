#pragma once
// The embedded browser's page state.
#include <cstdint>

// False from the moment the embedded browser starts a page until the page is
// complete, then True (-1).
extern int16_t gPageDone;

// The feedback mail (SendMail) is a run-time helper of every window.
#include "runtime/ui/mail.h"
