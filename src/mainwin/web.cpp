/*
 * Holds the embedded browser's page-done flag, which starts false.
 */
#include "mainwin/web.h"
#include "mainwin/links.h"
#include "runtime/ui/shell.h"

int16_t gPageDone = 0;
