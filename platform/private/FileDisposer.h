#pragma once
// Closes files on a thread of its own. The last close of a file whose name is
// already gone frees its blocks, which on some file systems (ext4 mounted with
// discard, for one) holds the caller for milliseconds; a tracer hands such
// files here and goes on.

namespace Orbalog {

// Takes Fd over (a file whose name is gone, open for writing): its blocks are
// freed a piece at a time and it is closed, off the caller's thread (at once,
// on the caller's, when no thread can be started).
void CloseInBackground(int Fd) noexcept;

} // namespace Orbalog
