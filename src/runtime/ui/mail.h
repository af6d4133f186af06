#pragma once
// The feedback mail to the maker, opened in the user's mail program.
#include <QString>

// "mailto:" the FEEDBACK server setting, with a preset subject and body.
QString feedbackMailto();

// Opens the mail program on the feedback address through the shell; when
// no address is set, or no mail program opens, the user is told so (and
// given the address).
void SendMail();
