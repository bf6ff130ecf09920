#pragma once
// The operating-system calls of lumaro-cli.

// Whether standard input is a terminal, on which a person can be asked.
bool StandardInputIsTerminal();
