/*
 * Tells whether standard input is a terminal, with _isatty on Windows and isatty elsewhere.
 */
#include "CliPlatform.h"

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>

bool StandardInputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}
#else
#include <unistd.h>

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}
#endif
