// The high-address test mode of the 64-bit build: with QX_RESERVE_LOW_4GB=1
// a test executable runs its tests in a copy of itself whose low 4 GB were
// reserved before anything in it ran, so that its heap blocks, thread stacks
// and relocated modules lie above 4 GB, as Windows x64 places them with
// high-entropy ASLR.  (Wine hands out low addresses: there a pointer cut to
// 32 bits passes every test.)
//
// How: the executable starts itself again suspended, reserves every free
// region below 4 GB in the new process, resumes it and answers its exit code.
// The copy checks that a new heap block lies above 4 GB (or fails at once),
// and runs the tests on a thread of its own, whose stack lies above 4 GB too
// (the first thread's stack is made before anything can be reserved).  Child
// processes the tests start run in the mode as well.
//
// Lacks: the first thread's stack, the process heap's first blocks made by
// the loader, and Wine's own system modules at fixed bases stay low.  On
// 32-bit Windows the mode does not exist: a note is printed and the tests
// run as usual.
#pragma once

namespace QXMISCTEST {

// Whether QX_RESERVE_LOW_4GB asks for the mode.
bool highAddressModeRequested();

// Runs `tests(argc, argv)` in the mode and answers the exit code to use.
int runInHighAddressMode(int (*tests)(int, char**), int argc, char** argv);

// True in the copy that runs the tests (or its children) in the mode.
bool runningInHighAddressMode();

}  // namespace QXMISCTEST
