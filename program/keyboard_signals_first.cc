// The caller's keys are never signals, from the first instruction of the
// door that is ours. A BBS may hand the door a cooked terminal, where a
// caller's Ctrl-C, Ctrl-\ or Ctrl-Z is a signal that ends or stops the door
// without its write-back. main() comes only after every shared library's
// initialisers have run; an entry of the executable's .preinit_array runs
// before all of them, straight after the dynamic loader has mapped and
// relocated the program. So the window in which those keys are signals is
// what the loader takes, and the libraries' start-up code is not in it.
#include "sys/keyboard_signals.h"

namespace {

void IgnoreKeyboardSignalsFirst(int, char**, char**) { gabline::IgnoreKeyboardSignals(); }

}  // namespace

// Only an executable's own .preinit_array is run, which is why this entry
// is built into the program and not into a folder's library.
__attribute__((section(".preinit_array"), used)) static void (*const kIgnoreKeyboardSignalsFirst)(
    int, char**, char**) = IgnoreKeyboardSignalsFirst;
