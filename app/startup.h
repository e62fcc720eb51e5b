#pragma once

// Start-up work that depends on the platform.

// Called first thing in main(), before any thread exists.
void configureProcessMemory();

// Loads the system's font configuration ahead of the first text. It needs no display, so the
// program runs it on a second thread while QApplication connects to the window system; the window's
// first text then finds it loaded. Safe from any thread, any number of times.
void prepareFontConfiguration();
