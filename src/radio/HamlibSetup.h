#pragma once

// Once-per-process preparation for hamlib, shared by both front ends and every controller.
//
// hamlib 4.5's rig_open keeps the pointer setlocale(LC_NUMERIC, NULL) returns, switches to "C"
// (which frees the name it kept unless the category already is "C") and restores from the freed
// pointer; it does so on the radio thread. With LC_NUMERIC already "C" that switch changes
// nothing. Loading the backends a second time registers every model again and leaks the copies.
//
// Call on the main thread after the QCoreApplication exists (its constructor sets the locale from
// the environment) and before the radio thread starts. Later calls do nothing; safe to call from
// any thread.
void setUpHamlib();
