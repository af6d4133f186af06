#include "chart/sar.h"

// Stand-in: no SAR dots yet.
void DrawSAR() {}
