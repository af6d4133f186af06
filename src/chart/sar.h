#pragma once
// Parabolic SAR dots on the price area (while "SAR" is ticked).
void DrawSAR();
