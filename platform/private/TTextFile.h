#pragma once
// A text file written through its own buffer. Every call is followed by an
// I/O test: a failure raises EInOutError naming the file and the reason.
// Lines end with CR LF. Flush hands the buffered bytes to the operating system.
//
// A line is whole in the file or absent: the buffer only ever takes whole
// lines, a flush hands all of them to the system, and a write the system
// refuses halfway is taken back, so a failure never leaves a fragment for the
// next line to be glued to. (When the buffer is full while more lines come,
// only the part that ends on a DrainUnit boundary of the file goes out, the
// rest of its last line following with the next: see DrainUnit. A process
// killed outright in between leaves that line cut; appending to such a file
// first ends the cut line.)
//
// While a file is open its buffered bytes can be written out from a crash
// handler (FlushAllAtCrash), with async-signal-safe calls only.
//
// With a journal (OpenJournal), the buffer lies in a shared mapping of a file
// beside this one, which the system keeps however the process ends: a
// process killed outright leaves its buffered lines for the next run to
// append (see TextJournal.h). A line then costs one store more.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TextJournal.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace Orbalog {

class TTextFile
{
public:
    // While lines keep coming, a full buffer goes out in pieces that end on
    // a boundary of DrainUnit bytes in the file: the system takes writes
    // aligned so a quarter faster or more. The buffer holds a page more, for
    // the lines that follow such a boundary.
    static constexpr std::size_t DrainUnit = 64 * 1024;
    static constexpr std::size_t BufferSize = DrainUnit + 4096;

    TTextFile();
    ~TTextFile(); // flushes and closes an open file; failures are dropped here
    TTextFile(const TTextFile &) = delete;
    TTextFile &operator=(const TTextFile &) = delete;

    void Assign(const QString &Path);
    const QString &Path() const { return FPath; }
    bool IsAssigned() const { return !FPath.isEmpty(); }
    bool IsOpen() const { return FHandle.load(std::memory_order_relaxed) >= 0; }
    // Where the file ends once its buffered bytes are written: the offset at
    // which the line written last ends.
    std::int64_t End() const
    {
        const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
        return std::int64_t(FOffset) + std::int64_t(Used(span) - Drained(span));
    }
    // Bytes written but not yet handed to the system.
    bool HasBuffered() const
    {
        const std::uint64_t span = FSpan.load(std::memory_order_relaxed);
        return Drained(span) != Used(span);
    }

    // Creates the file or empties it, then opens it for writing (an open file
    // is closed first). Emptying a large file does not free its blocks on the
    // caller's thread: a fresh file takes its name in one rename, and the old
    // one is released in the background.
    void Rewrite();
    // Opens the file for writing at its end, creating it when missing. An open
    // file is closed first; lines still buffered for one that was removed from
    // outside go to the file at the name instead.
    void Append();
    void WriteLn(std::string_view Text); // Text, then CR LF
    void WriteLn(std::string_view Head, std::string_view Text); // Head and Text, then CR LF
    void Flush();
    void Close();

    // Keeps the buffer in the journal JournalPath from now on (buffered lines
    // are flushed first). Answers 0, or errno when the journal cannot be made
    // (the buffer then stays in memory, as without).
    int OpenJournal(const QByteArray &JournalPath);
    // Back to a buffer in memory; the journal is removed once every line it
    // held has reached the system (else it stays, for the next run).
    void CloseJournal();
    bool HasJournal() const { return FJournal.IsOpen(); }
    const QByteArray &JournalPath() const { return FJournal.Path(); }
    // The journal itself, for what its owner keeps there beside the buffer.
    TJournal &Journal() { return FJournal; }

    // Writes the buffered bytes of every open text file of the process with
    // async-signal-safe calls only: for fatal signal and terminate handlers.
    static void FlushAllAtCrash() noexcept;

    // Lines the crash flush adds to this file's buffer before writing it out
    // (the tracer's backtrace): Tail(Context, File) runs in the crash
    // handler, so with async-signal-safe calls only, and hands its lines to
    // PutAtCrash. Null for none; the owner clears it before Context goes.
    using TCrashTail = void (*)(void *Context, TTextFile &File) noexcept;
    void SetCrashTail(TCrashTail Tail, void *Context) noexcept;
    // The room left in the buffer, line ends included, for the crash tail.
    std::size_t RoomAtCrash() const noexcept;
    // Line and CR LF into the buffer when they fit in RoomAtCrash; false when not.
    bool PutAtCrash(std::string_view Line) noexcept;

private:
    // The buffered bytes lie in [Drained, Used) of the buffer; what lies
    // before Drained has reached the system. Both in one word, so that the
    // crash flush reads them together.
    static std::uint64_t Span(std::size_t Drained, std::size_t Used) { return std::uint64_t(Drained) << 32 | Used; }
    static std::size_t Drained(std::uint64_t Span) { return std::size_t(Span >> 32); }
    static std::size_t Used(std::uint64_t Span) { return std::size_t(Span & 0xFFFFFFFFu); }

    // The span word after a line: in the object, and in the journal's slot.
    void Publish(std::uint64_t Span) noexcept
    {
        FSpan.store(Span, std::memory_order_release);
        FMirror->store(Span, std::memory_order_release);
    }
    // The buffer starts over with Span, its byte 0 belonging at Origin; the
    // bytes before Start have reached the file.
    void Rebase(std::int64_t Origin, std::uint64_t Span, std::size_t Start = 0) noexcept;
    void UseHeapBuffer();
    void Open(int Flags, const char *What);
    void Adopt(int Handle, std::int64_t Offset);
    void OpenEmptied();
    bool LostItsName() const;
    void Require(const char *What) const;
    void WriteLongLn(std::string_view Head, std::string_view Text);
    void MakeRoom(std::size_t Length);
    void Drain(const char *What);
    int WriteOut(std::size_t From, std::size_t Count) noexcept;
    void DropHandle() noexcept;
    void WriteAtCrash() noexcept;
    [[noreturn]] void Fail(int Code, const char *What) const;

    QString FPath;
    QByteArray FNativePath;
    std::atomic<int> FHandle{-1};
    char *FBuffer = nullptr; // FHeap's, or the journal's
    std::unique_ptr<char[]> FHeap;
    std::atomic<std::uint64_t> FSpan{0};
    TJournal FJournal;
    std::atomic<std::uint64_t> FNoMirror{0};
    std::atomic<std::uint64_t> *FMirror = &FNoMirror; // the span in the journal's slot in force
    std::int64_t FOffset = 0; // where the file ends, as far as this object has written it
    int FCrashSlot = -1;
    std::atomic<TCrashTail> FCrashTail{nullptr};
    std::atomic<void *> FCrashTailContext{nullptr};
};

// Installs, once, the handlers that write out every open text file at a
// fatal signal or at std::terminate (unless DisableCrashFlush was called).
void InstallCrashFlush();

} // namespace Orbalog
