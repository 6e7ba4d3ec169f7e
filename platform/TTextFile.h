#pragma once
// A text file written through its own buffer. Every call is followed by an
// I/O test: a failure raises EInOutError naming the file and the reason.
// Lines end with CR LF. Flush hands the buffered bytes to the operating system.
//
// A line is whole in the file or absent: the buffer only ever takes whole
// lines, and a write the system refuses halfway is taken back, so a failure
// never leaves a fragment for the next line to be glued to.
//
// While a file is open its buffered bytes can be written out from a crash
// handler (FlushAllAtCrash), with async-signal-safe calls only.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <string_view>

namespace Orbalog {

class TTextFile
{
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    TTextFile();
    ~TTextFile(); // flushes and closes an open file; failures are dropped here
    TTextFile(const TTextFile &) = delete;
    TTextFile &operator=(const TTextFile &) = delete;

    void Assign(const QString &Path);
    const QString &Path() const { return FPath; }
    bool IsAssigned() const { return !FPath.isEmpty(); }
    bool IsOpen() const { return FHandle.load(std::memory_order_relaxed) >= 0; }
    // Bytes written but not yet handed to the system.
    bool HasBuffered() const
    {
        return FUsed.load(std::memory_order_relaxed) != FDrained.load(std::memory_order_relaxed);
    }

    // Creates the file or empties it, then opens it for writing (an open file
    // is closed first). Emptying a large file does not free its blocks on the
    // caller's thread: a fresh file takes its name in one rename, and the old
    // one is released in the background.
    void Rewrite();
    void Append(); // open an existing file for writing at its end (an open file is closed first)
    void WriteLn(std::string_view Text); // Text, then CR LF
    void WriteLn(std::string_view Head, std::string_view Text); // Head and Text, then CR LF
    void Flush();
    void Close();

    // Writes the buffered bytes of every open text file of the process with
    // async-signal-safe calls only: for fatal signal and terminate handlers.
    static void FlushAllAtCrash() noexcept;

private:
    void Open(int Flags, const char *What);
    void Adopt(int Handle);
    void OpenEmptied();
    void Require(const char *What) const;
    void WriteLongLn(std::string_view Head, std::string_view Text);
    void Drain(const char *What);
    void DropHandle() noexcept;
    void WriteAtCrash() noexcept;
    [[noreturn]] void Fail(int Code, const char *What) const;

    QString FPath;
    QByteArray FNativePath;
    std::atomic<int> FHandle{-1};
    std::unique_ptr<char[]> FBuffer;
    // The buffer holds whole lines in [FDrained, FUsed); what lies before
    // FDrained has reached the system. Both are read by the crash flush.
    std::atomic<std::size_t> FUsed{0};
    std::atomic<std::size_t> FDrained{0};
    int FCrashSlot = -1;
};

// Installs, once, the handlers that write out every open text file at a
// fatal signal or at std::terminate (unless DisableCrashFlush was called).
void InstallCrashFlush();

} // namespace Orbalog
