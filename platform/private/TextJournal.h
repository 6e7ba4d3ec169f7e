#pragma once
// A text file's journal: its buffer kept in a shared mapping of a small file
// beside it, so that the system keeps the buffered lines whatever way the
// process dies, and the next run can append them (RecoverJournal).
//
// The file is one header page, then the buffer. The header names its owner
// (process id, start time, boot), the file the bytes belong to (path, device,
// inode), and where the buffer stands: two slots {Origin, Span}, Current
// saying which is in force. Origin is the file offset at which byte 0 of the
// buffer belongs; Span the text file's (drained, used) word, of which only
// used counts here. A new origin is written into the slot not in force, then
// Current flips: a process killed at any moment leaves one consistent slot.
//
// Recovery uses the size of the file as its only mark of progress: the bytes
// [size - Origin, used) are appended, then the journal is removed. A kill in
// between leaves a larger size or nothing pending, so a journal is never
// applied twice and nothing is lost. The file's bytes from Origin + Start to
// its end must be the buffer's own: otherwise something else wrote the file
// since, and the journal's bytes no longer have their place.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orbalog {

struct TJournalSlot
{
    std::atomic<std::uint64_t> Span;
    std::atomic<std::int64_t> Origin;
    // Bytes of the buffer before Start are in the file already and may be
    // overwritten; from Start on they stay as they are while the slot is in force.
    std::atomic<std::uint64_t> Start;
};

struct TJournalHeader
{
    static constexpr char MagicText[8] = {'O', 'r', 'b', 'J', 'r', 'n', 'l', '1'};
    static constexpr std::uint32_t CurrentVersion = 1;
    static constexpr std::size_t Size = 4096; // the buffer begins here
    static constexpr std::size_t PathRoom = 3584;

    char Magic[8]; // written last when the journal is made
    std::uint32_t Version;
    std::uint32_t HeaderSize;
    std::uint32_t BufferSize;
    std::uint32_t PathLength;
    std::int64_t Pid;
    std::uint64_t StartTicks; // the owner's start, in clock ticks since boot
    char BootId[40];
    // The file open at the moment (0, 0 while none is).
    std::atomic<std::uint64_t> Device;
    std::atomic<std::uint64_t> Inode;
    std::atomic<std::uint32_t> Current;
    std::uint32_t Reserved;
    TJournalSlot Slots[2];
    char Path[PathRoom];
};
static_assert(sizeof(TJournalHeader) <= TJournalHeader::Size);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// A journal made and mapped by this process.
class TJournal
{
public:
    TJournal() = default;
    ~TJournal(); // unmaps; the file stays (Remove takes it away)
    TJournal(const TJournal &) = delete;
    TJournal &operator=(const TJournal &) = delete;

    // Makes the journal Path for the file FilePath, with a buffer of
    // BufferSize bytes, and maps it. A file already at Path is left as it
    // is (EEXIST): it is another run's. Answers 0 or errno.
    int Create(const QByteArray &Path, const QByteArray &FilePath, std::size_t BufferSize);
    bool IsOpen() const { return FHeader != nullptr; }
    const QByteArray &Path() const { return FPath; }
    TJournalHeader *Header() const { return FHeader; }
    char *Buffer() const { return reinterpret_cast<char *>(FHeader) + TJournalHeader::Size; }
    // Names the file open at the moment (its handle), or none (-1).
    void SetFile(int Handle) noexcept;
    // Unmaps, and removes the file when Remove.
    void Close(bool Remove) noexcept;

private:
    QByteArray FPath;
    TJournalHeader *FHeader = nullptr;
    std::size_t FSize = 0;
};

struct TJournalRecovery
{
    enum Outcome {
        None, // no journal
        Applied, // its pending bytes (maybe none) are in the file; the journal is gone
        Live, // its owner is alive: left alone
        Damaged, // unreadable: set aside
        Foreign, // belongs to another file: set aside
        Failed // the file would not take the bytes: left in place for the next start
    };
    Outcome Result = None;
    std::int64_t Pid = 0; // the owner named in the journal
    std::string Lines; // the lines the bytes appended belong to, whole (a cut one with its head)
    std::size_t Appended = 0; // the bytes appended
    std::string Reason; // why a journal was not applied
};

// Applies the journal at Path to the file FilePath (see above); a journal
// that is damaged or names another file is renamed to SetAsidePath.
ORBALOG_CORE_EXPORT TJournalRecovery RecoverJournal(const QByteArray &Path, const QByteArray &FilePath,
                                                    const QByteArray &SetAsidePath);

} // namespace Orbalog
