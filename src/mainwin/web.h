#pragma once
// The embedded browser's page state and the feedback mail.
#include <cstdint>

// False from the moment the embedded browser starts a page until the page is
// complete, then True (-1).
extern int16_t gPageDone;

// Opens the mail program on the feedback address with subject and body.
void SendMail();
