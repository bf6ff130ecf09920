#pragma once
// The operating-system calls of the file writer (FileWriter.h), each behind
// one function so that the writer itself stays portable: what a path names, a
// new file beside a final name, writes that take every byte or fail, syncing,
// and the move into place. FilePlatformPosix.cpp and FilePlatformWin.cpp hold
// the two sides.
//
// Every call that can fail throws FileError naming the path it was given,
// with the system's code and message and the kind that the report picks its
// hint by (a full disk, no write right, a read-only medium, no such folder).
#include <cstdint>

#include <QString>

#include "PlatformError.h"

namespace FilePlatform {

// An open file: a descriptor on POSIX systems, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

enum class PathType {
    Missing,  // nothing of that name (or nothing that can be looked at)
    Regular,  // a regular file
    Stream,   // a FIFO or a device: written into, never replaced
    Folder,
    Other,    // a socket or anything else that is neither a file nor a stream
};

// What path names, links followed.
PathType TypeOf(const QString& path);

// Creates the new, empty file path, with the access rights that the regular
// file rightsOf has or, when there is none, that a new file gets. kNoHandle
// when something of that name exists already.
Handle CreateNew(const QString& path, const QString& rightsOf);

// Opens an existing FIFO or device for writing; nothing is created or cut.
// Waits, as any writer does, until a FIFO has a reader. Throws (kind
// NotRegular) when what is opened is a regular file or a folder after all.
Handle OpenStream(const QString& path);

// Opens an existing regular file for writing at its end; size is its length
// at the opening. kNoHandle when there is no file of that name.
Handle OpenForAppend(const QString& path, qint64& size);

// The process's standard output; never closed here.
Handle StandardOutput();

// Writes all size bytes, continuing after partial writes and interruptions.
// A pipe whose reader has gone is an error like any other, never a signal
// that ends the program.
void WriteAll(Handle handle, const char* data, qint64 size, const QString& path);

// Hands what was written to the medium and reports what the system could
// not store (fsync, FlushFileBuffers).
void Sync(Handle handle, const QString& path);

// Cuts the file back to size; false when that failed.
bool Truncate(Handle handle, qint64 size);

// Closes the handle (in any case) and reports a failure the system gives
// only at closing (a network folder, for example).
void Close(Handle handle, const QString& path);
void CloseQuietly(Handle handle);

// Moves the file from onto to in one step, replacing a file of that name.
// Errors name to.
void Replace(const QString& from, const QString& to);

void RemoveQuietly(const QString& path);

}  // namespace FilePlatform
