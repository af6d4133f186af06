#pragma once
// Program entry: sets up the application and runs the main window.
int lunvaraMain(int argc, char** argv);
