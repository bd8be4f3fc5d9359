// How the converter meets the signals that would end it in the middle of a
// page.
#ifndef KESTROVA_CLI_SIGNALS_H_
#define KESTROVA_CLI_SIGNALS_H_

namespace kestrova {

// Makes every signal whose default action ends the program (a core dump
// included) first remove the temporary file of the page being written (on
// POSIX, erase the progress line too), then end the program as it would
// have. A signal ignored by whoever started the
// program stays ignored. On POSIX, SIGXFSZ is ignored: beyond a file size
// limit a write then fails and is reported instead. On Windows the signals
// are the console's events that end a program: Ctrl-C, Ctrl-Break and the
// closing of its console window.
void RemovePageOnEndingSignals();

}  // namespace kestrova

#endif  // KESTROVA_CLI_SIGNALS_H_
